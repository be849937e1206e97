<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: stavemere [--] [ARCHIVE...]
       stavemere --zip [--] PATH...
</source>
        <translation>Uso: stavemere [--] [ARCHIVE...]
     stavemere --zip [--] PATH...
</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Muestra esta ayuda y sale.</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>Muestra la versión del programa y sale.</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>Comprime cada PATH (un archivo o una carpeta) en un archivo ZIP nuevo junto a él.</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>Un archivo comprimido que descomprimir (si es un RAR de varios volúmenes, cualquiera de ellos).</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>Con --zip: un archivo o una carpeta que comprimir.</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>Termina las opciones: todo argumento posterior es una ruta, aunque empiece por «-».</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>Descomprime, uno tras otro, cada archivo ZIP, RAR, 7z o tar en una carpeta
nueva junto a él, y cada archivo comprimido con gzip, bzip2, xz o zstd en un
archivo nuevo junto a él.
Con --zip, en cambio, comprime cada archivo o carpeta en un archivo ZIP
nuevo junto a él.
Sin rutas, abre la ventana principal.
Estado de salida: 0 si todas las tareas se completaron correctamente,
1 si alguna tarea falló, se rechazó o se canceló, 2 si hubo un error de uso.</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>contraseña incorrecta</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>datos dañados</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>método no compatible %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>cifrado no compatible</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>no hay suficiente espacio en disco</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>no se pudo escribir</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>nombre inseguro rechazado</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>enlace rechazado</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>falta un volumen</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… y %n mensaje más</numerusform>
            <numerusform>… y %n mensajes más</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>No se pudo leer el archivo comprimido en su conjunto.</translation>
    </message>
</context>
<context>
    <name>JobLine</name>
    <message>
        <source>Success</source>
        <translation>Correcto</translation>
    </message>
    <message>
        <source>Couldn&apos;t create/open file</source>
        <translation>No se pudo crear o abrir el archivo</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>No se pudo asignar memoria</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>Error al escribir en el archivo</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>El archivo ZIP está dañado o no es un archivo ZIP</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>Error al leer el archivo</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>No se pudo descomprimir el archivo</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>No se pudo crear el archivo ZIP</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>Código de resultado ZIP desconocido</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>Ruta no segura en el archivo comprimido: %1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Tipo de archivo incorrecto</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>No se encontró el archivo: «%1»</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>No hay suficiente espacio libre en disco para descomprimir este archivo</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>No se pudo crear la carpeta «%1»</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>Falta el archivo: %1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1 (¿contraseña incorrecta?)</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>La compatibilidad con RAR no está disponible: no se pudo cargar la biblioteca del motor RAR</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Memoria insuficiente</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E: memoria insuficiente</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V: memoria insuficiente</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V: encabezado del archivo comprimido dañado</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V: error de CRC</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V: encabezado de archivo dañado</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V: el archivo está dañado</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V no es un archivo RAR</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V: volumen no válido</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V: formato o cifrado no compatible</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V: formato de archivo comprimido desconocido</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>No se puede abrir %V</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V: no se pudo abrir el archivo RAR</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>No se pudo crear «%E» en el disco duro.</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V: error al cerrar el archivo</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>No se pudo extraer «%E» debido a un error de lectura.</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V: error de lectura</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>No se pudo escribir %E en el disco duro.</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V: error desconocido</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E: se necesitan %M de memoria para descomprimir</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V: se necesitan %M de memoria para descomprimir</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V: error al abrir el archivo comprimido</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E: datos dañados o no compatibles</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V: datos dañados o no compatibles</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>El archivo no tiene formato 7z o está dañado</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>El archivo no tiene formato tar o está dañado</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>El archivo no está comprimido como indica su nombre o está dañado</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>El archivo 7z está cifrado y los archivos 7z cifrados no se pueden descomprimir</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>El archivo comprimido está dañado</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>El archivo comprimido está dañado en el elemento: %1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>El archivo comprimido está dañado</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>Enlace duro a un archivo no descomprimido aquí, omitido: %1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>Dispositivo omitido: %1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>FIFO omitido: %1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>Socket omitido: %1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>No se pudo crear: %1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>Error al escribir en el archivo: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>Descomprimir ZIP o RAR</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>Crear ZIP de un archivo</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>Crear ZIP de una carpeta</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>Haga clic en este botón y elija un archivo para descomprimir</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>¡Así de fácil!</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>Crear ZIP</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Haga clic para crear un ZIP de un archivo o una carpeta</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Consejo</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>Si ve un archivo con esta imagen:</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Icono de archivo comprimido de Stavemere</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>Solo tiene que hacer doble clic en él para descomprimirlo</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>Archivos ZIP y RAR</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>Seleccione un archivo ZIP o RAR para descomprimir</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>Archivos ZIP y RAR</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>Todos los archivos comprimidos compatibles</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>No se ha seleccionado ningún archivo</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Todos los archivos</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Seleccione un archivo para comprimirlo en un archivo ZIP</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Seleccione una carpeta para comprimirla en un archivo ZIP</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>No se ha seleccionado ninguna carpeta</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Archivo protegido con contraseña.</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Escriba la contraseña:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Se necesita una contraseña</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>La contraseña no es correcta.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Escriba una contraseña</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Estático</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>Elemento actual</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Descomprimiendo</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>Creando archivo ZIP</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Completado correctamente</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>Queda %n segundo</numerusform>
            <numerusform>Quedan %n segundos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>Queda %n minuto</numerusform>
            <numerusform>Quedan %n minutos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>Queda %n hora</numerusform>
            <numerusform>Quedan %n horas</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: stavemere [--] [ARCHIVE...]
       stavemere --zip [--] PATH...
</source>
        <translation>Utilizzo: stavemere [--] [ARCHIVE...]
          stavemere --zip [--] PATH...
</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Mostra questa guida ed esce.</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>Mostra la versione del programma ed esce.</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>Comprime ogni PATH (un file o una cartella) in un nuovo archivio ZIP posto accanto.</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>Un archivio o un file compresso da estrarre (per un archivio RAR in più volumi, uno qualsiasi dei volumi).</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>Con --zip: un file o una cartella da comprimere.</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>Termina le opzioni: ogni argomento successivo è un percorso, anche se inizia con «-».</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>Estrae, uno dopo l&apos;altro, ogni archivio ZIP, RAR, 7z o tar in una nuova
cartella posta accanto, e ogni file compresso con gzip, bzip2, xz o zstd
in un nuovo file posto accanto.
Con --zip, invece, comprime ogni file o cartella in un nuovo archivio ZIP
posto accanto.
Senza percorsi, apre la finestra principale.
Stato di uscita: 0 se tutte le operazioni sono riuscite, 1 se un&apos;operazione
non è riuscita, è stata rifiutata o annullata, 2 per un errore di utilizzo.</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>password errata</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>dati danneggiati</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>metodo non supportato %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>cifratura non supportata</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>spazio su disco insufficiente</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>impossibile scrivere</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>nome non sicuro rifiutato</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>collegamento rifiutato</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>volume mancante</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… e %n altro messaggio</numerusform>
            <numerusform>… e altri %n messaggi</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>Impossibile leggere l’archivio nel suo insieme.</translation>
    </message>
</context>
<context>
    <name>JobLine</name>
    <message>
        <source>Success</source>
        <translation>Operazione riuscita</translation>
    </message>
    <message>
        <source>Couldn&apos;t create/open file</source>
        <translation>Impossibile creare o aprire il file</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>Impossibile allocare la memoria</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>Errore di scrittura nel file</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>Il file ZIP è danneggiato o non è un file ZIP</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>Errore di lettura del file</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>Impossibile estrarre il file</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>Impossibile creare il file ZIP</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>Codice di risultato ZIP sconosciuto</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>Percorso non sicuro nell&apos;archivio: %1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Tipo di file errato</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>Impossibile trovare il file: «%1»</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>Spazio libero su disco insufficiente per estrarre questo archivio</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>Impossibile creare la cartella «%1»</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>File mancante: %1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1 (password errata?)</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>Supporto RAR non disponibile: impossibile caricare la libreria del motore RAR</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Memoria insufficiente</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E: memoria insufficiente</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V: memoria insufficiente</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V: intestazione dell&apos;archivio danneggiata</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V: errore CRC</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V: intestazione del file danneggiata</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V: il file è danneggiato</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V non è un archivio RAR</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V: volume non valido</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V: formato o cifratura non supportati</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V: formato di archivio sconosciuto</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>Impossibile aprire %V</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V: impossibile aprire il file RAR</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>Impossibile creare «%E» sul disco rigido.</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V: errore di chiusura del file</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>Impossibile estrarre «%E» a causa di un errore di lettura.</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V: errore di lettura</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>Impossibile scrivere %E sul disco rigido.</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V: errore sconosciuto</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E: per l&apos;estrazione servono %M di memoria</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V: per l&apos;estrazione servono %M di memoria</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V: errore durante l&apos;apertura dell&apos;archivio</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E: dati danneggiati o non supportati</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V: dati danneggiati o non supportati</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>Il file non è un archivio 7z oppure è danneggiato</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>Il file non è un archivio tar oppure è danneggiato</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>Il file non è compresso come indica il nome oppure è danneggiato</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>L&apos;archivio 7z è cifrato e gli archivi 7z cifrati non possono essere estratti</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>L&apos;archivio è danneggiato</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>L&apos;archivio è danneggiato nell&apos;elemento: %1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>Il file compresso è danneggiato</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>Collegamento fisico a un file non estratto qui, saltato: %1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>Dispositivo saltato: %1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>FIFO saltata: %1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>Socket saltato: %1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>Impossibile creare: %1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>Errore di scrittura nel file: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>Estrai file ZIP o RAR</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>Crea ZIP da file</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>Crea ZIP da cartella</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Finestra di dialogo</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>Fare clic su questo pulsante e scegliere un file da estrarre</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>Tutto qui!</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>Crea ZIP</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Fare clic per creare uno ZIP da un file o da una cartella</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Suggerimento</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>Se un file ha questa icona:</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Icona di archivio Stavemere</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>Basta fare doppio clic sul file per estrarlo</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>File ZIP e RAR</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>Selezionare un file ZIP o RAR da estrarre</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>File ZIP e RAR</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>Tutti gli archivi supportati</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Nessun file selezionato</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Tutti i file</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Selezionare un file da comprimere in un file ZIP</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Selezionare una cartella da comprimere in un file ZIP</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Nessuna cartella selezionata</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Questo file è protetto da password.</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Finestra di dialogo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Inserire la password:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Password richiesta</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>La password inserita non è corretta.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Digitare una password</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Finestra di dialogo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Avanzamento</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Statico</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>Elemento corrente</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Estrazione in corso</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>Creazione del file ZIP</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Completato correttamente</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>Manca %n secondo</numerusform>
            <numerusform>Mancano %n secondi</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>Manca %n minuto</numerusform>
            <numerusform>Mancano %n minuti</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>Manca %n ora</numerusform>
            <numerusform>Mancano %n ore</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 di %2</translation>
    </message>
</context>
</TS>

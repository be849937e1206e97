<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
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
        <translation>Mostra esta ajuda e sai.</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>Mostra a versão do programa e sai.</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>Compacta cada PATH (um arquivo ou uma pasta) em um novo arquivo ZIP ao lado dele.</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>Um arquivo compactado ou comprimido a ser extraído (de um conjunto de volumes RAR, qualquer volume).</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>Com --zip: um arquivo ou pasta a ser compactado.</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>Encerra as opções: todo argumento seguinte é um caminho, mesmo que comece com &quot;-&quot;.</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>Extrai cada arquivo ZIP, RAR, 7z ou tar para uma nova pasta ao lado dele,
e cada arquivo comprimido com gzip, bzip2, xz ou zstd para um novo arquivo
ao lado dele, um após o outro.
Com --zip, em vez disso, compacta cada arquivo ou pasta em um novo arquivo ZIP
ao lado dele.
Sem caminhos, abre a janela principal.
Código de saída: 0 quando todas as tarefas forem concluídas com sucesso,
1 quando alguma tarefa falhar, for recusada ou cancelada, 2 para erro de uso.</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>senha incorreta</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>dados danificados</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>método não suportado %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>criptografia não suportada</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>espaço em disco insuficiente</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>não foi possível gravar</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>nome inseguro recusado</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>link recusado</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>volume ausente</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… e mais %n</numerusform>
            <numerusform>… e mais %n</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>Não foi possível ler o arquivo compactado como um todo.</translation>
    </message>
</context>
<context>
    <name>JobLine</name>
    <message>
        <source>Success</source>
        <translation>Sucesso</translation>
    </message>
    <message>
        <source>Couldn&apos;t create/open file</source>
        <translation>Não foi possível criar ou abrir o arquivo</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>Falha ao alocar memória</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>Erro ao gravar no arquivo</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>O arquivo ZIP está danificado ou não é um arquivo ZIP</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>Erro ao ler o arquivo</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>Falha ao extrair o arquivo</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>Falha ao criar o arquivo ZIP</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>Código de resultado ZIP desconhecido</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>Caminho inseguro no arquivo compactado: %1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Tipo de arquivo incorreto</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>Não foi possível encontrar o arquivo: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>Não há espaço livre em disco suficiente para extrair este arquivo compactado</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>Não foi possível criar a pasta &quot;%1&quot;</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>Arquivo ausente: %1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1 (senha incorreta?)</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>O suporte a RAR não está disponível: não foi possível carregar a biblioteca do mecanismo RAR</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Memória insuficiente</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E: memória insuficiente</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V: memória insuficiente</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V: cabeçalho do arquivo compactado danificado</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V: erro de CRC</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V: cabeçalho de arquivo danificado</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V: o arquivo está danificado</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V não é um arquivo RAR</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V: volume inválido</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V: formato ou criptografia não suportados</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V: formato de arquivo compactado desconhecido</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>Não é possível abrir %V</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V: não foi possível abrir o arquivo RAR</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>Não foi possível criar &quot;%E&quot; no disco rígido.</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V: erro ao fechar o arquivo</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>Não foi possível extrair &quot;%E&quot; devido a um erro de leitura.</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V: erro de leitura</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>Não foi possível gravar %E no disco rígido.</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V: erro desconhecido</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E: são necessários %M de memória para extrair</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V: são necessários %M de memória para extrair</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V: erro ao abrir o arquivo compactado</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E: dados danificados ou não suportados</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V: dados danificados ou não suportados</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>O arquivo não é um arquivo 7z ou está danificado</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>O arquivo não é um arquivo tar ou está danificado</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>O arquivo não está comprimido como o nome indica ou está danificado</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>O arquivo 7z está criptografado, e arquivos 7z criptografados não podem ser extraídos</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>O arquivo compactado está danificado</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>O arquivo compactado está danificado no item: %1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>O arquivo comprimido está danificado</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>Link físico para um arquivo não extraído aqui, ignorado: %1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>Dispositivo ignorado: %1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>FIFO ignorado: %1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>Socket ignorado: %1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>Não foi possível criar: %1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>Erro ao gravar no arquivo: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>Extrair arquivo ZIP ou RAR</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>Criar ZIP de um arquivo</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>Criar ZIP de uma pasta</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>Clique neste botão e selecione um arquivo para extrair</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>É só isso!</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>Criar ZIP</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Clique em um botão para criar um ZIP de um arquivo ou pasta</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Dica</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>Se você vir um arquivo com esta imagem:</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Ícone de arquivo compactado do Stavemere</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>Basta clicar duas vezes nele para extrair o arquivo</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>Arquivos ZIP e RAR</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>Selecione um arquivo ZIP ou RAR para extrair</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>Arquivos zip e rar</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>Todos os arquivos compactados suportados</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Nenhum arquivo selecionado</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Todos os arquivos</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Selecione um arquivo para compactar em um arquivo ZIP</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Selecione uma pasta para compactar em um arquivo ZIP</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Nenhuma pasta selecionada</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Este arquivo é protegido por senha.</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Digite a senha abaixo:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Senha necessária</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>A senha informada está incorreta.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Digite uma senha</translation>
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
        <translation>Progresso</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Estático</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>Item atual</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Extraindo</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>Criando arquivo ZIP</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Concluído com sucesso</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>Falta %n segundo</numerusform>
            <numerusform>Faltam %n segundos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>Falta %n minuto</numerusform>
            <numerusform>Faltam %n minutos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>Falta %n hora</numerusform>
            <numerusform>Faltam %n horas</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
</context>
</TS>

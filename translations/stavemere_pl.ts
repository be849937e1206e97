<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: stavemere [--] [ARCHIVE...]
       stavemere --zip [--] PATH...
</source>
        <translation>Użycie: stavemere [--] [ARCHIVE...]
        stavemere --zip [--] PATH...
</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Wyświetla tę pomoc i kończy działanie.</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>Wyświetla wersję programu i kończy działanie.</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>Pakuje każdą ścieżkę PATH (plik lub katalog) do nowego archiwum ZIP obok niej.</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>Archiwum lub plik skompresowany do rozpakowania (w przypadku wieloczęściowego archiwum RAR – dowolny wolumin).</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>Z opcją --zip: plik lub katalog do spakowania.</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>Kończy listę opcji: każdy kolejny argument jest ścieżką, nawet jeśli zaczyna się od „-”.</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>Rozpakowuje kolejno każde archiwum ZIP, RAR, 7z lub tar do nowego katalogu
obok niego, a każdy plik skompresowany za pomocą gzip, bzip2, xz lub zstd
do nowego pliku obok niego.
Z opcją --zip zamiast tego pakuje każdy plik lub katalog do nowego archiwum ZIP
obok niego.
Bez podanych ścieżek otwiera okno główne.
Kod wyjścia: 0, gdy wszystkie zadania zakończyły się pomyślnie, 1, gdy któreś
zadanie się nie powiodło, zostało odrzucone lub anulowane, 2 przy błędzie
użycia.</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>nieprawidłowe hasło</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>uszkodzone dane</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>nieobsługiwana metoda %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>nieobsługiwane szyfrowanie</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>za mało miejsca na dysku</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>nie można zapisać</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>odrzucono niebezpieczną nazwę</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>odrzucono dowiązanie</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>brak woluminu</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… i jeszcze %n komunikat</numerusform>
            <numerusform>… i jeszcze %n komunikaty</numerusform>
            <numerusform>… i jeszcze %n komunikatów</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>Nie można odczytać archiwum jako całości.</translation>
    </message>
</context>
<context>
    <name>JobLine</name>
    <message>
        <source>Success</source>
        <translation>Powodzenie</translation>
    </message>
    <message>
        <source>Couldn&apos;t create/open file</source>
        <translation>Nie można utworzyć ani otworzyć pliku</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>Nie udało się przydzielić pamięci</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>Błąd zapisu do pliku</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>Plik ZIP jest uszkodzony lub nie jest plikiem ZIP</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>Błąd odczytu pliku</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>Nie udało się rozpakować pliku</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>Nie udało się utworzyć pliku ZIP</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>Nieznany kod wyniku ZIP</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>Niebezpieczna ścieżka w archiwum: %1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Nieprawidłowy typ pliku</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>Nie można znaleźć pliku „%1”</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>Za mało wolnego miejsca na dysku, aby rozpakować to archiwum</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>Nie można utworzyć katalogu „%1”</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>Brak pliku: %1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1 (nieprawidłowe hasło?)</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>Obsługa RAR jest niedostępna: nie można wczytać biblioteki mechanizmu RAR</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Za mało pamięci</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E: za mało pamięci</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V: za mało pamięci</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V: uszkodzony nagłówek archiwum</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V: błąd CRC</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V: uszkodzony nagłówek pliku</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V: plik jest uszkodzony</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V nie jest archiwum RAR</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V: nieprawidłowy wolumin</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V: nieobsługiwany format lub szyfrowanie</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V: nieznany format archiwum</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>Nie można otworzyć %V</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V: nie można otworzyć pliku RAR</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>Nie można utworzyć „%E” na dysku.</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V: błąd zamykania pliku</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>Nie można rozpakować „%E” z powodu błędu odczytu.</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V: błąd odczytu</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>Nie można zapisać %E na dysku.</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V: nieznany błąd</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E: rozpakowanie wymaga %M pamięci</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V: rozpakowanie wymaga %M pamięci</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V: błąd otwierania archiwum</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E: uszkodzone lub nieobsługiwane dane</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V: uszkodzone lub nieobsługiwane dane</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>Plik nie jest archiwum 7z lub jest uszkodzony</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>Plik nie jest archiwum tar lub jest uszkodzony</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>Plik nie jest skompresowany tak, jak wskazuje jego nazwa, lub jest uszkodzony</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>Archiwum 7z jest zaszyfrowane, a zaszyfrowanych archiwów 7z nie można rozpakować</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>Archiwum jest uszkodzone</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>Archiwum jest uszkodzone w elemencie: %1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>Plik skompresowany jest uszkodzony</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>Pominięto dowiązanie twarde do pliku, który nie został tu rozpakowany: %1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>Pominięto urządzenie: %1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>Pominięto kolejkę FIFO: %1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>Pominięto gniazdo: %1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>Nie można utworzyć: %1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>Błąd zapisu do pliku: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>Rozpakuj plik ZIP lub RAR</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>Utwórz ZIP z pliku</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>Utwórz ZIP z katalogu</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Okno dialogowe</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>Kliknij ten przycisk i wybierz plik do rozpakowania</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>To wszystko!</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>Utwórz ZIP</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Kliknij przycisk, aby utworzyć ZIP z pliku lub katalogu</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Wskazówka</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>Jeśli zobaczysz plik z takim obrazkiem:</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Ikona archiwum Stavemere</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>Wystarczy kliknąć go dwukrotnie, aby rozpakować plik</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>Pliki ZIP i RAR</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>Wybierz plik ZIP lub RAR do rozpakowania</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>Pliki zip i rar</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>Wszystkie obsługiwane archiwa</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Nie wybrano pliku</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Wszystkie pliki</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Wybierz plik do spakowania do pliku ZIP</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Wybierz katalog do spakowania do pliku ZIP</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Nie wybrano katalogu</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Ten plik jest chroniony hasłem.</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Okno dialogowe</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Wpisz hasło poniżej:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Hasło</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Wymagane hasło</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>Podane hasło jest nieprawidłowe.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Wpisz hasło</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Okno dialogowe</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Postęp</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Statyczny</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>Bieżący element</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Rozpakowywanie</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>Tworzenie pliku ZIP</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Zakończono pomyślnie</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>Pozostała %n sekunda</numerusform>
            <numerusform>Pozostały %n sekundy</numerusform>
            <numerusform>Pozostało %n sekund</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>Pozostała %n minuta</numerusform>
            <numerusform>Pozostały %n minuty</numerusform>
            <numerusform>Pozostało %n minut</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>Pozostała %n godzina</numerusform>
            <numerusform>Pozostały %n godziny</numerusform>
            <numerusform>Pozostało %n godzin</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 z %2</translation>
    </message>
</context>
</TS>

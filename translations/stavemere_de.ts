<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: stavemere [--] [ARCHIVE...]
       stavemere --zip [--] PATH...
</source>
        <translation>Aufruf: stavemere [--] [ARCHIVE...]
        stavemere --zip [--] PATH...
</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Zeigt diese Hilfe an und beendet das Programm.</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>Zeigt die Programmversion an und beendet das Programm.</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>Packt jeden PATH (eine Datei oder einen Ordner) in ein neues ZIP-Archiv daneben.</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>Ein zu entpackendes Archiv oder eine komprimierte Datei (bei einem mehrteiligen RAR-Archiv ein beliebiges Teilarchiv).</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>Mit --zip: eine zu packende Datei oder ein zu packender Ordner.</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>Beendet die Optionen: Jedes folgende Argument ist ein Pfad, auch wenn es mit „-“ beginnt.</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>Entpackt nacheinander jedes ZIP-, RAR-, 7z- oder tar-Archiv in einen neuen
Ordner daneben und jede mit gzip, bzip2, xz oder zstd komprimierte Datei
in eine neue Datei daneben.
Mit --zip wird stattdessen jede Datei und jeder Ordner in ein neues
ZIP-Archiv daneben gepackt.
Ohne Pfade wird das Hauptfenster geöffnet.
Rückgabewert: 0, wenn alle Aufträge erfolgreich abgeschlossen wurden,
1, wenn ein Auftrag fehlgeschlagen ist, abgelehnt oder abgebrochen wurde,
2 bei einem Aufruffehler.</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>falsches Passwort</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>beschädigte Daten</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>nicht unterstützte Methode %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>nicht unterstützte Verschlüsselung</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>nicht genug Speicherplatz</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>unsicherer Name abgelehnt</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>Link abgelehnt</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>Teilarchiv fehlt</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… und %n weitere Meldung</numerusform>
            <numerusform>… und %n weitere Meldungen</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>Das Archiv konnte als Ganzes nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>JobLine</name>
    <message>
        <source>Success</source>
        <translation>Erfolgreich</translation>
    </message>
    <message>
        <source>Couldn&apos;t create/open file</source>
        <translation>Die Datei konnte nicht erstellt oder geöffnet werden</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>Arbeitsspeicher konnte nicht reserviert werden</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>Fehler beim Schreiben in die Datei</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>Die ZIP-Datei ist beschädigt oder keine ZIP-Datei</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>Fehler beim Lesen der Datei</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>Die Datei konnte nicht entpackt werden</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>Die ZIP-Datei konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>Unbekannter ZIP-Ergebniscode</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>Unsicherer Pfad im Archiv: %1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Falscher Dateityp</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>Datei nicht gefunden: „%1“</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>Nicht genügend freier Speicherplatz, um dieses Archiv zu entpacken</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>Der Ordner „%1“ konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>Datei fehlt: %1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1 (falsches Passwort?)</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>RAR-Unterstützung nicht verfügbar: Die Bibliothek für RAR-Archive konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Nicht genügend Arbeitsspeicher</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E: nicht genügend Arbeitsspeicher</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V: nicht genügend Arbeitsspeicher</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V: Archivkopf beschädigt</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V: CRC-Fehler</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V: Dateikopf beschädigt</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V: Die Datei ist beschädigt</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V ist kein RAR-Archiv</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V: ungültiges Teilarchiv</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V: nicht unterstütztes Format oder nicht unterstützte Verschlüsselung</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V: unbekanntes Archivformat</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>%V kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V: Die RAR-Datei konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>„%E“ konnte auf der Festplatte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V: Fehler beim Schließen der Datei</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>„%E“ konnte wegen eines Lesefehlers nicht entpackt werden.</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V: Lesefehler</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>%E konnte nicht auf die Festplatte geschrieben werden.</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V: unbekannter Fehler</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E: Zum Entpacken werden %M Arbeitsspeicher benötigt</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V: Zum Entpacken werden %M Arbeitsspeicher benötigt</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V: Fehler beim Öffnen des Archivs</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E: beschädigte oder nicht unterstützte Daten</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V: beschädigte oder nicht unterstützte Daten</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>Die Datei ist kein 7z-Archiv oder sie ist beschädigt</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>Die Datei ist kein tar-Archiv oder sie ist beschädigt</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>Die Datei ist nicht so komprimiert, wie ihr Name angibt, oder sie ist beschädigt</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>Das 7z-Archiv ist verschlüsselt; verschlüsselte 7z-Archive können nicht entpackt werden</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>Das Archiv ist beschädigt</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>Das Archiv ist beschädigt, betroffener Eintrag: %1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>Die komprimierte Datei ist beschädigt</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>Harter Link auf eine hier nicht entpackte Datei übersprungen: %1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>Gerätedatei übersprungen: %1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>FIFO übersprungen: %1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>Socket übersprungen: %1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>Erstellen fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>Fehler beim Schreiben in die Datei: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>ZIP oder RAR entpacken</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>ZIP aus Datei erstellen</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>ZIP aus Ordner erstellen</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>Klicken Sie hier und wählen Sie eine Datei zum Entpacken</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>Das ist schon alles!</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>ZIP erstellen</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Klicken Sie auf eine Schaltfläche, um ein ZIP zu erstellen</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Tipp</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>Sehen Sie eine Datei mit diesem Symbol:</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Stavemere-Archivsymbol</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>Doppelklicken Sie einfach darauf, um die Datei zu entpacken</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>ZIP- und RAR-Dateien</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>ZIP- oder RAR-Datei zum Entpacken auswählen</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>ZIP- und RAR-Dateien</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>Alle unterstützten Archive</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei ausgewählt</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Datei zum Packen in eine ZIP-Datei auswählen</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Ordner zum Packen in eine ZIP-Datei auswählen</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Kein Ordner ausgewählt</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Diese Datei ist passwortgeschützt.</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Bitte Passwort eingeben:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Passwort erforderlich</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>Das eingegebene Passwort ist falsch.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Bitte geben Sie ein Passwort ein</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Statisch</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>Aktuelles Element</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Wird entpackt</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>ZIP-Datei wird erstellt</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Erfolgreich abgeschlossen</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>Noch %n Sekunde</numerusform>
            <numerusform>Noch %n Sekunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>Noch %n Minute</numerusform>
            <numerusform>Noch %n Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>Noch %n Stunde</numerusform>
            <numerusform>Noch %n Stunden</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
</TS>

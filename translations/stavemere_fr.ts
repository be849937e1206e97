<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: stavemere [--] [ARCHIVE...]
       stavemere --zip [--] PATH...
</source>
        <translation>Utilisation&#xa0;: stavemere [--] [ARCHIVE...]
              stavemere --zip [--] PATH...
</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Affiche cette aide et quitte.</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>Affiche la version du programme et quitte.</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>Compresse chaque PATH (un fichier ou un dossier) dans une nouvelle archive ZIP placée à côté.</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>Une archive ou un fichier compressé à extraire (pour une archive RAR en plusieurs volumes, n&apos;importe lequel des volumes).</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>Avec --zip&#xa0;: un fichier ou un dossier à compresser.</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>Termine les options&#xa0;: chaque argument qui suit est un chemin, même s&apos;il commence par «&#xa0;-&#xa0;».</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>Extrait, l&apos;une après l&apos;autre, chaque archive ZIP, RAR, 7z ou tar dans un
nouveau dossier placé à côté, et chaque fichier compressé avec gzip, bzip2,
xz ou zstd dans un nouveau fichier placé à côté.
Avec --zip, compresse plutôt chaque fichier ou dossier dans une nouvelle
archive ZIP placée à côté.
Sans chemin, ouvre la fenêtre principale.
Code de sortie&#xa0;: 0 si toutes les tâches ont réussi, 1 si une tâche a échoué,
a été refusée ou a été annulée, 2 en cas d&apos;erreur d&apos;utilisation.</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>mot de passe incorrect</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>données endommagées</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>méthode non prise en charge : %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>chiffrement non pris en charge</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>espace disque insuffisant</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>écriture impossible</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>nom dangereux refusé</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>lien refusé</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>volume manquant</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… et %n autre message</numerusform>
            <numerusform>… et %n autres messages</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>L’archive n’a pas pu être lue dans son ensemble.</translation>
    </message>
</context>
<context>
    <name>JobLine</name>
    <message>
        <source>Success</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Couldn&apos;t create/open file</source>
        <translation>Impossible de créer ou d&apos;ouvrir le fichier</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>Échec de l&apos;allocation de mémoire</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>Erreur d&apos;écriture dans le fichier</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>Le fichier ZIP est endommagé ou n&apos;est pas un fichier ZIP</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>Erreur de lecture du fichier</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>Impossible d&apos;extraire le fichier</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>Impossible de créer le fichier ZIP</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>Code de résultat ZIP inconnu</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>Chemin dangereux dans l&apos;archive&#xa0;: %1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Type de fichier incorrect</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>Fichier introuvable&#xa0;: «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>Espace disque insuffisant pour extraire cette archive</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>Impossible de créer le dossier «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>Fichier manquant&#xa0;: %1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1 (mot de passe incorrect&#xa0;?)</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>La prise en charge de RAR n&apos;est pas disponible&#xa0;: la bibliothèque du moteur RAR n&apos;a pas pu être chargée</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Mémoire insuffisante</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E&#xa0;: mémoire insuffisante</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V&#xa0;: mémoire insuffisante</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V&#xa0;: en-tête d&apos;archive endommagé</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V&#xa0;: erreur CRC</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V&#xa0;: en-tête de fichier endommagé</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V&#xa0;: le fichier est endommagé</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V n&apos;est pas une archive RAR</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V&#xa0;: volume non valide</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V&#xa0;: format ou chiffrement non pris en charge</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V&#xa0;: format d&apos;archive inconnu</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>Impossible d&apos;ouvrir %V</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V&#xa0;: impossible d&apos;ouvrir le fichier RAR</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>Impossible de créer «&#xa0;%E&#xa0;» sur le disque dur.</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V&#xa0;: erreur de fermeture du fichier</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>Impossible d&apos;extraire «&#xa0;%E&#xa0;» à cause d&apos;une erreur de lecture.</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V&#xa0;: erreur de lecture</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>Impossible d&apos;écrire %E sur le disque dur.</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V&#xa0;: erreur inconnue</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E&#xa0;: l&apos;extraction nécessite %M de mémoire</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V&#xa0;: l&apos;extraction nécessite %M de mémoire</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V&#xa0;: erreur à l&apos;ouverture de l&apos;archive</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E&#xa0;: données endommagées ou non prises en charge</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V&#xa0;: données endommagées ou non prises en charge</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>Le fichier n&apos;est pas une archive 7z, ou il est endommagé</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>Le fichier n&apos;est pas une archive tar, ou il est endommagé</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>Le fichier n&apos;est pas compressé comme son nom l&apos;indique, ou il est endommagé</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>L&apos;archive 7z est chiffrée, et les archives 7z chiffrées ne peuvent pas être extraites</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>L&apos;archive est endommagée</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>L&apos;archive est endommagée au niveau de l&apos;élément&#xa0;: %1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>Le fichier compressé est endommagé</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>Lien physique vers un fichier non extrait ici, ignoré&#xa0;: %1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>Périphérique ignoré&#xa0;: %1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>FIFO ignoré&#xa0;: %1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>Socket ignoré&#xa0;: %1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>Impossible de créer&#xa0;: %1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>Erreur d&apos;écriture dans le fichier&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>Extraire un ZIP ou un RAR</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>Compresser un fichier</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>Compresser un dossier</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Boîte de dialogue</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>Cliquez sur ce bouton et sélectionnez le fichier à extraire</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>C&apos;est aussi simple que ça&#xa0;!</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>Créer un ZIP</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Cliquez pour créer un ZIP à partir d&apos;un fichier ou d&apos;un dossier</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Astuce</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>Si un fichier porte cette icône&#xa0;:</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Icône d&apos;archive Stavemere</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>Il vous suffit de double-cliquer dessus pour extraire le fichier</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>Fichiers ZIP et RAR</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>Sélectionnez un fichier ZIP ou RAR à extraire</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>Fichiers ZIP et RAR</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>Toutes les archives prises en charge</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Aucun fichier sélectionné</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Sélectionnez un fichier à compresser en fichier ZIP</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Sélectionnez un dossier à compresser en fichier ZIP</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Aucun dossier sélectionné</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Fichier protégé par mot de passe.</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Boîte de dialogue</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Saisissez le mot de passe&#xa0;:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Mot de passe requis</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>Le mot de passe saisi est incorrect.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Saisissez un mot de passe</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Boîte de dialogue</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Statique</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>Élément en cours</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Extraction</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>Création du fichier ZIP</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Terminé avec succès</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>%n seconde restante</numerusform>
            <numerusform>%n secondes restantes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>%n minute restante</numerusform>
            <numerusform>%n minutes restantes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>%n heure restante</numerusform>
            <numerusform>%n heures restantes</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1&#xa0;%</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
</context>
</TS>

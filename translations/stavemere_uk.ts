<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk_UA">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: stavemere [--] [ARCHIVE...]
       stavemere --zip [--] PATH...
</source>
        <translation>Використання: stavemere [--] [ARCHIVE...]
              stavemere --zip [--] PATH...
</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Показати цю довідку і вийти.</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>Показати версію програми і вийти.</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>Запакувати кожен PATH (файл або теку) у новий ZIP-архів поруч із ним.</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>Архів або стиснений файл для розпакування (для багатотомного архіву RAR — будь-який із томів).</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>З --zip: файл або тека для пакування.</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>Завершує список параметрів: кожен наступний аргумент вважається шляхом, навіть якщо починається з «-».</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>По черзі розпаковує кожен архів ZIP, RAR, 7z або tar у нову теку поруч
із ним, а кожен файл, стиснений gzip, bzip2, xz або zstd, — у новий файл
поруч із ним.
З --zip натомість пакує кожен файл або теку в новий ZIP-архів поруч із ним.
Без шляхів відкриває головне вікно.
Код виходу: 0, якщо всі завдання виконано успішно; 1, якщо будь-яке завдання
завершилося помилкою, було відхилене або скасоване; 2 у разі помилки
використання.</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>неправильний пароль</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>пошкоджені дані</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>непідтримуваний метод %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>непідтримуване шифрування</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>недостатньо місця на диску</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>не вдалося записати</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>небезпечну назву відхилено</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>посилання відхилено</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>бракує тому</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… і ще %n повідомлення</numerusform>
            <numerusform>… і ще %n повідомлення</numerusform>
            <numerusform>… і ще %n повідомлень</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>Не вдалося прочитати архів повністю.</translation>
    </message>
</context>
<context>
    <name>JobLine</name>
    <message>
        <source>Success</source>
        <translation>Успішно</translation>
    </message>
    <message>
        <source>Couldn&apos;t create/open file</source>
        <translation>Не вдалося створити або відкрити файл</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>Не вдалося виділити пам’ять</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>Помилка запису до файлу</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>ZIP-файл пошкоджено або це не ZIP-файл</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>Помилка читання файлу</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>Не вдалося розпакувати файл</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>Не вдалося створити ZIP-файл</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>Невідомий код результату ZIP</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>Небезпечний шлях в архіві: %1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Неправильний тип файлу</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>Не вдалося знайти файл «%1»</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>Недостатньо вільного місця на диску для розпакування цього архіву</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>Не вдалося створити теку «%1»</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>Файл відсутній: %1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1 (неправильний пароль?)</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>Підтримка RAR недоступна: не вдалося завантажити бібліотеку рушія RAR</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Недостатньо пам’яті</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E: недостатньо пам’яті</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V: недостатньо пам’яті</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V: заголовок архіву пошкоджено</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V: помилка CRC</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V: заголовок файлу пошкоджено</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V: файл пошкоджено</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V не є архівом RAR</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V: неправильний том</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V: непідтримуваний формат або шифрування</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V: невідомий формат архіву</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>Не вдається відкрити %V</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V: не вдалося відкрити файл RAR</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>Не вдалося створити «%E» на диску.</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V: помилка закриття файлу</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>Не вдалося розпакувати «%E» через помилку читання.</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V: помилка читання</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>Не вдалося записати %E на диск.</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V: невідома помилка</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E: для розпакування потрібно %M пам’яті</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V: для розпакування потрібно %M пам’яті</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V: помилка відкриття архіву</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E: пошкоджені або непідтримувані дані</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V: пошкоджені або непідтримувані дані</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>Файл не є архівом 7z або його пошкоджено</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>Файл не є архівом tar або його пошкоджено</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>Файл стиснено не так, як вказує його назва, або його пошкоджено</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>Архів 7z зашифровано, а зашифровані архіви 7z розпакувати неможливо</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>Архів пошкоджено</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>Архів пошкоджено в елементі: %1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>Стиснений файл пошкоджено</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>Пропущено жорстке посилання на файл, який тут не розпаковано: %1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>Пропущено пристрій: %1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>Пропущено канал FIFO: %1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>Пропущено сокет: %1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>Не вдалося створити: %1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>Помилка запису до файлу: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>Розпакувати ZIP або RAR</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>Створити ZIP з файлу</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>Створити ZIP з теки</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Діалог</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>Натисніть цю кнопку й виберіть файл для розпакування</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>Ось і все!</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>Створити ZIP</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Натисніть кнопку, щоб створити ZIP з файлу або теки</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Порада</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>Якщо ви бачите файл із таким значком:</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Значок архіву Stavemere</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>Просто двічі клацніть його, щоб розпакувати файл</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>Файли ZIP і RAR</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>Виберіть файл ZIP або RAR для розпакування</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>Файли zip і rar</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>Усі підтримувані архіви</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Файл не вибрано</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Усі файли</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Виберіть файл для пакування в ZIP-файл</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Виберіть теку для пакування в ZIP-файл</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Теку не вибрано</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Цей файл захищено паролем.</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Діалог</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Введіть пароль нижче:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Потрібен пароль</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>Введено неправильний пароль.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Введіть пароль</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Діалог</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Поступ</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Статичний</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>Поточний елемент</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Розпакування</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>Створення ZIP-файлу</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Успішно завершено</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>Залишилася %n секунда</numerusform>
            <numerusform>Залишилося %n секунди</numerusform>
            <numerusform>Залишилося %n секунд</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>Залишилася %n хвилина</numerusform>
            <numerusform>Залишилося %n хвилини</numerusform>
            <numerusform>Залишилося %n хвилин</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>Залишилася %n година</numerusform>
            <numerusform>Залишилося %n години</numerusform>
            <numerusform>Залишилося %n годин</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 з %2</translation>
    </message>
</context>
</TS>

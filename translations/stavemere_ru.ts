<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: stavemere [--] [ARCHIVE...]
       stavemere --zip [--] PATH...
</source>
        <translation>Использование: stavemere [--] [ARCHIVE...]
               stavemere --zip [--] PATH...
</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Показать эту справку и выйти.</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>Показать версию программы и выйти.</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>Упаковать каждый PATH (файл или папку) в новый ZIP-архив рядом с ним.</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>Архив или сжатый файл для распаковки (для многотомного архива RAR — любой из томов).</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>С --zip: файл или папка для упаковки.</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>Завершает список параметров: все последующие аргументы считаются путями, даже если начинаются с «-».</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>По очереди распаковывает каждый архив ZIP, RAR, 7z или tar в новую папку
рядом с ним, а каждый файл, сжатый gzip, bzip2, xz или zstd, — в новый файл
рядом с ним.
С --zip вместо этого упаковывает каждый файл или папку в новый ZIP-архив
рядом с ним.
Без путей открывает главное окно.
Код завершения: 0, если все задания выполнены успешно; 1, если какое-либо
задание завершилось ошибкой, было отклонено или отменено; 2 при ошибке
в использовании.</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>неверный пароль</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>повреждённые данные</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>неподдерживаемый метод %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>неподдерживаемое шифрование</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>недостаточно места на диске</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>не удалось записать</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>небезопасное имя отклонено</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>ссылка отклонена</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>отсутствует том</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… и ещё %n сообщение</numerusform>
            <numerusform>… и ещё %n сообщения</numerusform>
            <numerusform>… и ещё %n сообщений</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>Архив не удалось прочитать целиком.</translation>
    </message>
</context>
<context>
    <name>JobLine</name>
    <message>
        <source>Success</source>
        <translation>Успешно</translation>
    </message>
    <message>
        <source>Couldn&apos;t create/open file</source>
        <translation>Не удалось создать или открыть файл</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>Не удалось выделить память</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>Ошибка записи в файл</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>ZIP-файл повреждён или не является ZIP-файлом</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>Ошибка чтения файла</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>Не удалось распаковать файл</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>Не удалось создать ZIP-файл</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>Неизвестный код результата ZIP</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>Небезопасный путь в архиве: %1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Неверный тип файла</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>Не удалось найти файл «%1»</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>Недостаточно свободного места на диске для распаковки этого архива</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>Не удалось создать папку «%1»</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>Файл отсутствует: %1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1 (неверный пароль?)</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>Поддержка RAR недоступна: не удалось загрузить библиотеку движка RAR</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Недостаточно памяти</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E: недостаточно памяти</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V: недостаточно памяти</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V: заголовок архива повреждён</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V: ошибка CRC</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V: заголовок файла повреждён</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V: файл повреждён</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V не является архивом RAR</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V: недопустимый том</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V: неподдерживаемый формат или шифрование</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V: неизвестный формат архива</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>Не удаётся открыть %V</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V: не удалось открыть файл RAR</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>Не удалось создать «%E» на диске.</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V: ошибка закрытия файла</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>Не удалось распаковать «%E» из-за ошибки чтения.</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V: ошибка чтения</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>Не удалось записать %E на диск.</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V: неизвестная ошибка</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E: для распаковки требуется %M памяти</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V: для распаковки требуется %M памяти</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V: ошибка открытия архива</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E: повреждённые или неподдерживаемые данные</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V: повреждённые или неподдерживаемые данные</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>Файл не является архивом 7z или повреждён</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>Файл не является архивом tar или повреждён</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>Файл сжат не тем способом, на который указывает его имя, или повреждён</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>Архив 7z зашифрован, а зашифрованные архивы 7z распаковать невозможно</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>Архив повреждён</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>Архив повреждён в элементе: %1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>Сжатый файл повреждён</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>Жёсткая ссылка на файл, который здесь не распакован, пропущена: %1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>Устройство пропущено: %1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>Канал FIFO пропущен: %1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>Сокет пропущен: %1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>Не удалось создать: %1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>Ошибка записи в файл: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>Распаковать ZIP или RAR</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>Создать ZIP из файла</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>Создать ZIP из папки</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>Нажмите эту кнопку и выберите файл для распаковки</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>Вот и всё!</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>Создать ZIP</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Нажмите кнопку, чтобы создать ZIP из файла или папки</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Совет</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>Если вы видите файл с таким значком:</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Значок архива Stavemere</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>Просто дважды щёлкните по нему, чтобы распаковать файл</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>Файлы ZIP и RAR</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>Выберите файл ZIP или RAR для распаковки</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>Файлы zip и rar</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>Все поддерживаемые архивы</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Файл не выбран</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Выберите файл для упаковки в ZIP-файл</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Выберите папку для упаковки в ZIP-файл</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Папка не выбрана</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Этот файл защищён паролем.</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Введите пароль ниже:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Требуется пароль</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>Введён неверный пароль.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Введите пароль</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Ход выполнения</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>Статический</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>Текущий элемент</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Распаковка</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>Создание ZIP-файла</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Успешно завершено</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>Осталась %n секунда</numerusform>
            <numerusform>Осталось %n секунды</numerusform>
            <numerusform>Осталось %n секунд</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>Осталась %n минута</numerusform>
            <numerusform>Осталось %n минуты</numerusform>
            <numerusform>Осталось %n минут</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>Остался %n час</numerusform>
            <numerusform>Осталось %n часа</numerusform>
            <numerusform>Осталось %n часов</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
</context>
</TS>

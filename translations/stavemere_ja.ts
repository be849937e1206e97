<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: stavemere [--] [ARCHIVE...]
       stavemere --zip [--] PATH...
</source>
        <translation>使い方: stavemere [--] [ARCHIVE...]
        stavemere --zip [--] PATH...
</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>このヘルプを表示して終了します。</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>プログラムのバージョンを表示して終了します。</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>各 PATH（ファイルまたはフォルダ）を、同じ場所の新しい ZIP アーカイブに圧縮します。</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>展開するアーカイブまたは圧縮ファイル（複数ボリュームの RAR では、どのボリュームでも可）。</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>--zip 指定時: 圧縮するファイルまたはフォルダ。</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>オプションの終わりを示します。以降の引数は「-」で始まるものも含め、すべてパスとして扱われます。</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>ZIP、RAR、7z、tar の各アーカイブは同じ場所の新しいフォルダに、
gzip、bzip2、xz、zstd で圧縮された各ファイルは同じ場所の新しいファイルに、
1 つずつ順に展開します。
--zip を指定すると、代わりに各ファイルまたはフォルダを、同じ場所の新しい
ZIP アーカイブに圧縮します。
パスを指定しない場合は、メインウィンドウを開きます。
終了ステータス: すべての処理が正常に完了した場合は 0、いずれかの処理が失敗、
拒否、またはキャンセルされた場合は 1、使い方に誤りがある場合は 2。</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>パスワードが違います</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>データが破損しています</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>サポートされていない方式 %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>サポートされていない暗号化</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>ディスクの空き容量が足りません</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>書き込めませんでした</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>安全でない名前を拒否しました</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>リンクを拒否しました</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>ボリュームがありません</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… 他 %n 件</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>アーカイブ全体を読み取れませんでした。</translation>
    </message>
</context>
<context>
    <name>JobLine</name>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Couldn&apos;t create/open file</source>
        <translation>ファイルを作成できないか、開けませんでした</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>メモリを確保できませんでした</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>ファイルへの書き込み中にエラーが発生しました</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>ZIP ファイルが破損しているか、ZIP ファイルではありません</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>ファイルの読み込み中にエラーが発生しました</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>ファイルを展開できませんでした</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>ZIP ファイルを作成できませんでした</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>不明な ZIP 結果コードです</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>アーカイブ内に安全でないパスがあります: %1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>ファイルの種類が正しくありません</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>ファイルが見つかりません: 「%1」</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>このアーカイブを展開するにはディスクの空き容量が足りません</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>フォルダ「%1」を作成できません</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>ファイルがありません: %1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1（パスワードが間違っている可能性があります）</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>RAR のサポートを利用できません: RAR エンジンのライブラリを読み込めませんでした</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>メモリが足りません</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E: メモリが足りません</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V: メモリが足りません</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V: アーカイブのヘッダが破損しています</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V: CRC エラー</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V: ファイルのヘッダが破損しています</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V: ファイルが破損しています</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V は RAR アーカイブではありません</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V: 無効なボリュームです</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V: 対応していない形式または暗号化方式です</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V: 不明なアーカイブ形式です</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>%V を開けません</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V: RAR ファイルを開けませんでした</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>ハードディスクに「%E」を作成できません。</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V: ファイルを閉じる際にエラーが発生しました</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>読み込みエラーのため、「%E」を展開できません。</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V: 読み込みエラー</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>%E をハードディスクに書き込めません。</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V: 不明なエラー</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E: 展開には %M のメモリが必要です</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V: 展開には %M のメモリが必要です</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V: アーカイブを開く際にエラーが発生しました</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E: データが破損しているか、対応していない形式です</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V: データが破損しているか、対応していない形式です</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>このファイルは 7z アーカイブではないか、破損しています</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>このファイルは tar アーカイブではないか、破損しています</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>このファイルは名前が示す形式で圧縮されていないか、破損しています</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>この 7z アーカイブは暗号化されています。暗号化された 7z アーカイブは展開できません</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>アーカイブが破損しています</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>アーカイブが次の箇所で破損しています: %1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>圧縮ファイルが破損しています</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>今回展開されていないファイルへのハードリンクをスキップしました: %1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>デバイスファイルをスキップしました: %1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>FIFO（名前付きパイプ）をスキップしました: %1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>ソケットをスキップしました: %1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>作成できません: %1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>ファイルへの書き込み中にエラーが発生しました: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>ZIP/RAR ファイルを展開</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>ファイルから ZIP を作成</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>フォルダから ZIP を作成</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>ダイアログ</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>このボタンで展開するファイルを選択します</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>操作はこれだけです！</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>ZIP の作成</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>ボタンでファイルやフォルダから ZIP を作成します</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>ヒント</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>このアイコンのファイルは:</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Stavemere アーカイブのアイコン</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>ダブルクリックするだけで展開できます</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>ZIP および RAR ファイル</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>展開する ZIP または RAR ファイルを選択</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>ZIP および RAR ファイル</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>対応しているすべてのアーカイブ</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>ファイルが選択されていません</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>すべてのファイル</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>ZIP ファイルに圧縮するファイルを選択</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>ZIP ファイルに圧縮するフォルダを選択</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>フォルダが選択されていません</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>パスワード付きのファイルです。</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>ダイアログ</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>パスワードを入力してください:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>パスワード</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>パスワードが必要です</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>パスワードが正しくありません。</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>パスワードを入力してください</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Dialog</source>
        <translation>ダイアログ</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>進行状況</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>スタティック</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>現在の項目</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>展開中</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>ZIP ファイルを作成中</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>正常に完了しました</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>残り %n 秒</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>残り %n 分</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>残り %n 時間</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
</context>
</TS>

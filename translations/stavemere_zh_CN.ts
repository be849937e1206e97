<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: stavemere [--] [ARCHIVE...]
       stavemere --zip [--] PATH...
</source>
        <translation>用法：stavemere [--] [ARCHIVE...]
      stavemere --zip [--] PATH...
</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>显示此帮助并退出。</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and exit.</source>
        <translation>显示程序版本并退出。</translation>
    </message>
    <message>
        <source>Pack each PATH (a file or a folder) into a new ZIP archive beside it.</source>
        <translation>将每个 PATH（文件或文件夹）压缩为同一位置的新 ZIP 归档文件。</translation>
    </message>
    <message>
        <source>An archive or compressed file to unpack (of a RAR volume set, any volume).</source>
        <translation>要解压的归档文件或压缩文件（对于 RAR 分卷集，可以是其中任意一个分卷）。</translation>
    </message>
    <message>
        <source>With --zip: a file or folder to pack.</source>
        <translation>使用 --zip 时：要压缩的文件或文件夹。</translation>
    </message>
    <message>
        <source>Ends the options: every later argument is a path, even one that begins with &quot;-&quot;.</source>
        <translation>结束选项：其后的每个参数都视为路径，即使它以“-”开头。</translation>
    </message>
    <message>
        <source>Unpacks each ZIP, RAR, 7z or tar archive into a new folder beside it, and each file
compressed with gzip, bzip2, xz or zstd into a new file beside it, one after another.
With --zip, packs each file or folder into a new ZIP archive beside it instead.
Without paths, opens the main window.
Exit status: 0 when every job completed successfully, 1 when any job failed,
was refused or was cancelled, 2 for a usage error.</source>
        <translation>依次将每个 ZIP、RAR、7z 或 tar 归档文件解压到同一位置的新文件夹中，
并将每个用 gzip、bzip2、xz 或 zstd 压缩的文件解压为同一位置的新文件。
使用 --zip 时，改为将每个文件或文件夹压缩为同一位置的新 ZIP 归档文件。
不带路径时，打开主窗口。
退出状态：所有任务均成功完成时为 0；任一任务失败、被拒绝或被取消时为 1；
用法错误时为 2。</translation>
    </message>
</context>
<context>
    <name>EntryProblem</name>
    <message>
        <source>wrong password</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>damaged data</source>
        <translation>数据已损坏</translation>
    </message>
    <message>
        <source>unsupported method %1</source>
        <translation>不支持的方法 %1</translation>
    </message>
    <message>
        <source>unsupported encryption</source>
        <translation>不支持的加密</translation>
    </message>
    <message>
        <source>not enough disk space</source>
        <translation>磁盘空间不足</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>无法写入</translation>
    </message>
    <message>
        <source>unsafe name refused</source>
        <translation>已拒绝不安全的名称</translation>
    </message>
    <message>
        <source>link refused</source>
        <translation>已拒绝链接</translation>
    </message>
    <message>
        <source>missing volume</source>
        <translation>缺少分卷</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… 另有 %n 条</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>The archive as a whole could not be read.</source>
        <translation>无法读取整个归档文件。</translation>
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
        <translation>无法创建或打开文件</translation>
    </message>
    <message>
        <source>Failed to allocate memory</source>
        <translation>分配内存失败</translation>
    </message>
    <message>
        <source>Error writing to file</source>
        <translation>写入文件时出错</translation>
    </message>
    <message>
        <source>Zipfile is corrupt or not a zipfile</source>
        <translation>ZIP 文件已损坏，或者不是 ZIP 文件</translation>
    </message>
    <message>
        <source>Error reading file</source>
        <translation>读取文件时出错</translation>
    </message>
    <message>
        <source>Failed to unzip file</source>
        <translation>解压文件失败</translation>
    </message>
    <message>
        <source>Failed to create ZIP file</source>
        <translation>创建 ZIP 文件失败</translation>
    </message>
    <message>
        <source>Unknown zip result code</source>
        <translation>未知的 ZIP 结果代码</translation>
    </message>
    <message>
        <source>Unsafe path in archive: %1</source>
        <translation>归档文件中有不安全的路径：%1</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>文件类型错误</translation>
    </message>
    <message>
        <source>Could not find file: &quot;%1&quot;</source>
        <translation>找不到文件：“%1”</translation>
    </message>
    <message>
        <source>Not enough free disk space to unpack this archive</source>
        <translation>磁盘可用空间不足，无法解压此归档文件</translation>
    </message>
    <message>
        <source>Unable to create the folder &quot;%1&quot;</source>
        <translation>无法创建文件夹“%1”</translation>
    </message>
    <message>
        <source>File missing: %1</source>
        <translation>缺少文件：%1</translation>
    </message>
    <message>
        <source>%1 (wrong password?)</source>
        <translation>%1（密码错误？）</translation>
    </message>
    <message>
        <source>RAR support is not available: the RAR engine library could not be loaded</source>
        <translation>RAR 支持不可用：无法加载 RAR 引擎库</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>%E: out of memory</source>
        <translation>%E：内存不足</translation>
    </message>
    <message>
        <source>%V: out of memory</source>
        <translation>%V：内存不足</translation>
    </message>
    <message>
        <source>%V: Archive header broken</source>
        <translation>%V：归档文件头已损坏</translation>
    </message>
    <message>
        <source>%V: CRC error</source>
        <translation>%V：CRC 校验错误</translation>
    </message>
    <message>
        <source>%V: File header broken</source>
        <translation>%V：文件头已损坏</translation>
    </message>
    <message>
        <source>%V: File is broken</source>
        <translation>%V：文件已损坏</translation>
    </message>
    <message>
        <source>%V Is not RAR archive</source>
        <translation>%V 不是 RAR 归档文件</translation>
    </message>
    <message>
        <source>%V: Bad volume</source>
        <translation>%V：分卷无效</translation>
    </message>
    <message>
        <source>%V: unsupported format or encryption</source>
        <translation>%V：不支持的格式或加密方式</translation>
    </message>
    <message>
        <source>%V: Unknown archive format</source>
        <translation>%V：未知的归档格式</translation>
    </message>
    <message>
        <source>Cannot open %V</source>
        <translation>无法打开 %V</translation>
    </message>
    <message>
        <source>%V: Could not open the RAR file</source>
        <translation>%V：无法打开 RAR 文件</translation>
    </message>
    <message>
        <source>Unable to create &quot;%E&quot; on the hard disk drive.</source>
        <translation>无法在硬盘上创建“%E”。</translation>
    </message>
    <message>
        <source>%V: File close error</source>
        <translation>%V：关闭文件时出错</translation>
    </message>
    <message>
        <source>Unable to extract &quot;%E&quot; because of a read error.</source>
        <translation>由于读取错误，无法解压“%E”。</translation>
    </message>
    <message>
        <source>%V: read error</source>
        <translation>%V：读取错误</translation>
    </message>
    <message>
        <source>Unable to write %E to the hard disk drive.</source>
        <translation>无法将 %E 写入硬盘。</translation>
    </message>
    <message>
        <source>%V: Unknown error</source>
        <translation>%V：未知错误</translation>
    </message>
    <message>
        <source>%E: needs %M of memory to unpack</source>
        <translation>%E：需要 %M 内存才能解压</translation>
    </message>
    <message>
        <source>%V: needs %M of memory to unpack</source>
        <translation>%V：需要 %M 内存才能解压</translation>
    </message>
    <message>
        <source>%V: Error opening archive</source>
        <translation>%V：打开归档文件时出错</translation>
    </message>
    <message>
        <source>%E: damaged or unsupported data</source>
        <translation>%E：数据已损坏或不受支持</translation>
    </message>
    <message>
        <source>%V: damaged or unsupported data</source>
        <translation>%V：数据已损坏或不受支持</translation>
    </message>
    <message>
        <source>The file is not a 7z archive, or it is damaged</source>
        <translation>该文件不是 7z 归档文件，或者已损坏</translation>
    </message>
    <message>
        <source>The file is not a tar archive, or it is damaged</source>
        <translation>该文件不是 tar 归档文件，或者已损坏</translation>
    </message>
    <message>
        <source>The file is not compressed as its name says, or it is damaged</source>
        <translation>该文件的压缩格式与文件名不符，或者已损坏</translation>
    </message>
    <message>
        <source>The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked</source>
        <translation>该 7z 归档文件已加密，无法解压加密的 7z 归档文件</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>归档文件已损坏</translation>
    </message>
    <message>
        <source>The archive is damaged at: %1</source>
        <translation>归档文件在以下位置损坏：%1</translation>
    </message>
    <message>
        <source>The compressed file is damaged</source>
        <translation>压缩文件已损坏</translation>
    </message>
    <message>
        <source>Hard link to a file not unpacked here, skipped: %1</source>
        <translation>已跳过硬链接（其目标文件未在此次解压）：%1</translation>
    </message>
    <message>
        <source>Device skipped: %1</source>
        <translation>已跳过设备文件：%1</translation>
    </message>
    <message>
        <source>FIFO skipped: %1</source>
        <translation>已跳过命名管道（FIFO）：%1</translation>
    </message>
    <message>
        <source>Socket skipped: %1</source>
        <translation>已跳过套接字：%1</translation>
    </message>
    <message>
        <source>Unable to create: %1</source>
        <translation>无法创建：%1</translation>
    </message>
    <message>
        <source>Error writing to file: %1</source>
        <translation>写入文件时出错：%1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>解压 ZIP 或 RAR 文件</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>从文件创建 ZIP</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>从文件夹创建 ZIP</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Click this button and select a file to unpack</source>
        <translation>单击此按钮，选择要解压的文件</translation>
    </message>
    <message>
        <source>That&apos;s all there is to it!</source>
        <translation>就这么简单！</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>创建 ZIP</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>单击其中一个按钮，从文件或文件夹创建 ZIP</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>If you see a file with this image:</source>
        <translation>如果看到带有此图标的文件：</translation>
    </message>
    <message>
        <source>Stavemere archive icon</source>
        <translation>Stavemere 归档文件图标</translation>
    </message>
    <message>
        <source>You only have to double-click it to unpack the file</source>
        <translation>只需双击它即可解压该文件</translation>
    </message>
    <message>
        <source>ZIP and RAR files</source>
        <translation>ZIP 和 RAR 文件</translation>
    </message>
    <message>
        <source>Select a ZIP or RAR file to unpack</source>
        <translation>选择要解压的 ZIP 或 RAR 文件</translation>
    </message>
    <message>
        <source>Zip and rar files</source>
        <translation>ZIP 和 RAR 文件</translation>
    </message>
    <message>
        <source>All supported archives</source>
        <translation>所有支持的归档文件</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>未选择文件</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>所有文件</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>选择要压缩为 ZIP 文件的文件</translation>
    </message>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>选择要压缩为 ZIP 文件的文件夹</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>未选择文件夹</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>This file is password protected.</source>
        <translation>此文件受密码保护。</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>请在下方输入密码：</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>需要密码</translation>
    </message>
    <message>
        <source>The password you gave was incorrect.</source>
        <translation>您输入的密码不正确。</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>请输入密码</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>静态</translation>
    </message>
    <message>
        <source>Current item</source>
        <translation>当前项目</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>正在解压</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>正在创建 ZIP 文件</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>已成功完成</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds left</source>
        <translation>
            <numerusform>剩余 %n 秒</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>剩余 %n 分钟</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours left</source>
        <translation>
            <numerusform>剩余 %n 小时</numerusform>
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

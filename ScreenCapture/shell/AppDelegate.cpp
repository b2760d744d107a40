#include "shell/AppDelegate.h"

#include "canvas/BuildSwitches.h"
#include "editor/CaptureWindow.h"
#include "editor/PrepareWindow.h"
#include "platform/Platform.h"
#include "shell/CommandServer.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QStringDecoder>
#include <QTextEdit>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zc {

AppDelegate* g_appDelegate = nullptr;

AppDelegate::AppDelegate() = default;

std::optional<QByteArray> AppDelegate::readParameterFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Not blocking: a FIFO without a writer must not hold the launch.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> data;
    // The check is made on the open descriptor, not on the path, so it holds for the very file
    // that is read below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        sysLog(QStringLiteral("parameter file not read: not a regular file"));
    } else if (st.st_size > kMaxParameterFileSize) {
        sysLog(QStringLiteral("parameter file not read: larger than %1 bytes").arg(kMaxParameterFileSize));
    } else {
        // One byte more than allowed tells a file that grew since the check.
        QByteArray buffer(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        while (filled < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + filled, size_t(buffer.size() - filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            filled += n;
        }
        if (filled > kMaxParameterFileSize)
            sysLog(QStringLiteral("parameter file not read: larger than %1 bytes").arg(kMaxParameterFileSize));
        else
            data = buffer.left(filled);
    }
    ::close(fd);
    return data;
}

static QString replaceAll(QString text, const QString& from, const QString& to)
{
    return text.replace(from, to);
}

// Field 0 is the keyword, 1 the parameter file, 2 the save path, 4 to 9 the numbers, 10 and 11 the
// optional watermark text and picture. So startfromlocal,p.json,/tmp/out,,0,1,10,20,300,200 gives
// AutoCaptureFlag 1, x 10, y 20, Width 300 and Height 200.
Request AppDelegate::localRequest(const QStringList& launchFields)
{
    // An earlier argument passed the test but the last one, which supplies
    // the fields, is too short: read the missing fields as empty.
    QStringList fields = launchFields;
    while (fields.size() < 10)
        fields.append(QString());
    Request request;
    QByteArray text = "{}";
    if (const std::optional<QByteArray> data = readParameterFile(fields[1])) {
        // The decoder does its work when its result is turned into a QString, hence the discarded
        // conversion; stateless makes a sequence cut off at the end count as an error. Text that
        // fails leaves the empty object in place.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        (void)QString(utf8(*data));
        if (!utf8.hasError() && !data->isEmpty())
            text = *data;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject())
        request = doc.object();

    // The fields go in after the file's members and replace those of the same name, even when a
    // field is empty.
    request[QStringLiteral("DataSavePath")] = fields[2];
    const char* intKeys[] = {"HideCurrentWindow", "AutoCaptureFlag", "x", "y", "Width", "Height"};
    for (int i = 0; i < 6; ++i)
        request[QString::fromLatin1(intKeys[i])] = intOfText(fields[4 + i]);
    if (fields.size() >= 11) {
        QString mark = fields[10];
        // The argument was split at commas, so a comma in the text is written as two semicolons:
        // a;;b&nbsp;c becomes "a,b c".
        mark = replaceAll(mark, QStringLiteral(";;"), QStringLiteral(","));
        mark = replaceAll(mark, QStringLiteral("&nbsp;"), QStringLiteral(" "));
        mark = replaceAll(mark, QStringLiteral("<br/>"), QStringLiteral("\n"));
        request[QStringLiteral("SetWatermarkTextValue")] = mark;
    }
    if (fields.size() >= 12)
        request[QStringLiteral("SetWatermarkPicturePath")] =
            replaceAll(fields[11], QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return request;
}

Request AppDelegate::buildRequest(const QStringList& arguments)
{
    // Serves here as the mark that no local launch has been found yet; it is false again on both
    // ways out.
    g_bServerMode = true;
    sysLog(QStringLiteral("arguments.count:%1").arg(arguments.size()));
    QStringList fields;
    for (const QString& arg : arguments) {
        sysLog(QStringLiteral("PARAMS:%1").arg(arg));
        if (!arg.contains(QStringLiteral("startfromlocal,")))
            continue;
        fields = arg.split(u',');
        sysLog(QStringLiteral("splitArray.count:%1").arg(fields.size()));
        // The test above also matches inside other text: xstartfromlocal,a passes there and fails
        // here. One passing argument is enough, though a later match still replaces the fields.
        if (fields.size() >= 10 && fields[0] == QStringLiteral("startfromlocal"))
            g_bServerMode = false;
    }

    Request request;
    if (g_bServerMode) {
        g_bServerMode = false;
        sysLog(QStringLiteral("local capture enter1."));
        request[QStringLiteral("DataSavePath")] = QString();
        for (const char* key : {"HideCurrentWindow", "AutoCaptureFlag", "x", "y", "Width", "Height"})
            request[QString::fromLatin1(key)] = 0;
        return request;
    }

    sysLog(QStringLiteral("local capture enter."));
    request = localRequest(fields);
    applyAlertTexts(request);
    return request;
}

void AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    setServerResultSink(&commandServerResultSink());
    startRun();
    const Request request = buildRequest(arguments);

    CaptureWindow* window = CaptureWindow::shareInstance();
    if (!window->ScreeningPermissionCheck()) {
        window->tryTestCapture();
        platform().process->exit(-3);
    }
    runInMain(request);

    // The monitor's callback may outlive the delegate; the weak pointer is null then and the
    // callback does nothing.
    QPointer<AppDelegate> weak(this);
    platform().focus->onGlobalLeftMouseDown([weak] {
        if (!weak)
            return;
        Popover* p = weak->popover();
        if (p->isShown())
            p->close();
    });
}

void AppDelegate::startRun()
{
    // Losing the focus to another application cancels the capture only
    // where the build says so.
    if constexpr (switches::cancelOnResignActive)
        platform().focus->onResignActive([this] { onKillFocusEvent(); });
    g_llStartTime = GetCurrentTimeMillis();
    g_appDelegate = this;
    g_dicCaptureResult = QJsonObject();
}

bool AppDelegate::isIgnored(const Request& request)
{
    return requestInt(request, QStringLiteral("CmdType")) == -1;
}

void AppDelegate::runInMain(const Request& request)
{
    if (isIgnored(request))
        return;
    applyAlertTexts(request);
    const int autoCaptureFlag = requestInt(request, QStringLiteral("AutoCaptureFlag"));
    CaptureWindow::shareInstance()->setCaptureParam(request);
    g_llShowTime = GetCurrentTimeMillis();
    if (autoCaptureFlag % 10 == 3)
        PrepareWindow::shareInstance()->showPrepare();
    else
        CaptureWindow::shareInstance()->doCapture();
}

void AppDelegate::onKillFocusEvent()
{
    CaptureWindow::shareInstance()->onCancel();
}

static int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// One malformed escape fails the whole text. A plus sign stays a plus sign, and %E4%B8%AD gives
// three bytes that decode to one character.
std::optional<QString> AppDelegate::decodeString(const QString& text)
{
    // Escapes become bytes; the text around them is already Unicode and is
    // carried as its UTF-8, so the whole decodes as one UTF-8 text.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            // The plain run is converted in one piece, so a surrogate pair in it is not split; i
            // stops on its last character because the loop adds one.
            qsizetype j = i;
            while (j < text.size() && text[j] != u'%')
                ++j;
            bytes += text.mid(i, j - i).toUtf8();
            i = j - 1;
            continue;
        }
        // Two characters must follow the percent sign: in ab%4 it stands at 2, and 2 + 2 reaches
        // the length 4, so there is no result.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString out = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return out;
}

bool AppDelegate::control(QObject*, QTextEdit* textView, const QString& command)
{
    sysLog(QStringLiteral("Selector method is (%1)").arg(command));
    if (command == QStringLiteral("insertNewline:")) {
        sysLog(QStringLiteral("insertNewLine trigger"));
        if (textView)
            textView->insertPlainText(QStringLiteral("\n"));
        // True tells the caller the command was dealt with, also when there is no text view to
        // write to.
        return true;
    }
    return false;
}

} // namespace zc

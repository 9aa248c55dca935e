#include "platform/Ansi.h"
#include "platform/CurlTransfer.h"
#include "platform/FileSystem.h"
#include "platform/Logging.h"
#include "platform/MajError.h"
#include "report/Report.h"
#include "run/Step.h"

namespace maj {

namespace {

// base + "maj.php?Login=" + report name + "&Maj=" + caption. Each value is percent-encoded from
// its Windows-1252 bytes, so the maker's server decodes the very bytes the program always sent and
// a "&", "#" or "=" in a practice name cannot cut the query.
QString notificationAddress(const QString& webBaseUrl, const QString& reportName, const QString& caption)
{
    const auto encoded = [](const QString& value) { return QString::fromLatin1(toAnsi(value).toPercentEncoding()); };
    const QString base = webBaseUrl.endsWith(u'/') ? webBaseUrl : webBaseUrl + u'/';
    return base + QStringLiteral("maj.php?Login=") + encoded(reportName) + QStringLiteral("&Maj=") + encoded(caption);
}

// "ftp://user:password@host[:port]", the credentials percent-encoded, no path.
QString ftpAddress(const TransferSettings& s)
{
    const auto encoded = [](const QString& value) { return QString::fromLatin1(value.toUtf8().toPercentEncoding()); };
    return QStringLiteral("ftp://") + encoded(s.userName) + u':' + encoded(s.password) + u'@' + s.ftpHost;
}

// "put c:\praxidome\MAJ\<name> ./<name>"; a name holding a blank is quoted for the component.
QString putCommand(const QString& fileName)
{
    const QString local = Installation::inWorkFolder(fileName);
    const QString remote = QStringLiteral("./") + fileName;
    if (fileName.contains(u' '))
        return QStringLiteral("put \"%1\" \"%2\"").arg(local, remote);
    return QStringLiteral("put ") + local + u' ' + remote;
}

// Sleeps in the event loop between two polls; the component wakes it when the operation ends.
constexpr int PollMilliseconds = 100;

void waitForTransfer(Form1Core& f, Transfer& inet, const QString& what)
{
    while (inet.stillExecuting())
        f.ui.waitForEvents(PollMilliseconds);
    f.log.write(what + QStringLiteral(" : ") + inet.lastOutcome());
}

} // namespace

void envoyer(Form1Core& f)
{
    // Silent: a failed upload never stops the update.
    runStep(
        f, "envoyer",
        [&] {
            f.data.releaseCensus();
            if (!f.Inet1)
                f.Inet1 = std::make_unique<CurlTransfer>(TransferSettings::deployment());
            Transfer& inet = *f.Inet1;
            if (!inet.settings().tls)
                f.log.write(QStringLiteral("transferts sans TLS (MAJ_UPLOAD_TLS=off) : le rapport d'activité et le mot "
                                           "de passe FTP passent en clair"));

            inet.execute(notificationAddress(inet.settings().webBaseUrl, f.settings.ReportName, f.window.caption));
            waitForTransfer(f, inet, QStringLiteral("notification HTTP"));

            inet.URL = ftpAddress(inet.settings());
            inet.protocol = Transfer::Ftp;
            inet.execute(inet.URL, QStringLiteral("cd ./SIGN/"));
            waitForTransfer(f, inet, QStringLiteral("connexion FTP"));

            const QStringList reports = fs::listFiles(Installation::inWorkFolder(QStringLiteral("*.pxd")));
            if (reports.isEmpty()) {
                qCDebug(lcNet) << "envoyer: no report to store";
                f.log.write(QStringLiteral("envoi FTP : aucun rapport à envoyer"));
                return;
            }
            inet.execute(QString(), putCommand(reports.first()));
            waitForTransfer(f, inet, QStringLiteral("envoi FTP de ") + reports.first());
        },
        silently);
}

} // namespace maj

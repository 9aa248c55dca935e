#include "platform/Ansi.h"
#include "platform/Format.h"
#include "report/Census.h"
#include "report/Report.h"
#include "report/Upload.h"

#include <gtest/gtest.h>

using namespace maj;

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(ReportAccents, FoldsTheListedLettersAndBlanksOnly)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Élise Müller-Dupont", "Elise_Muller-Dupont"},
        {"Cœur", "Cœur"},
        {"ÀÁÂÃÄÅàáâãäåÒÓÔÕÖØòóôõöøÈÉÊËèéêëÌÍÎÏìíîïÙÚÛÜùúûüÿÑñÇç ",
         "AAAAAAaaaaaaOOOOOOooooooEEEEeeeeIIIIiiiiUUUUuuuuyNnCc_"},
        {"Ÿ Æ ß Š", "Ÿ_Æ_ß_Š"},
        {"  deux  blancs ", "__deux__blancs_"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enleveaccents(text(c.in)), text(c.out)) << c.in;
}

TEST(ReportNames, ReportFileNameJoinsNameComputerAndPaddedDate)
{
    EXPECT_EQ(census::reportFileName("Cabinet_Dupont", "POSTE1", QDate(2026, 3, 5)),
              "Cabinet_Dupont_POSTE1_20260305.pxd");
    EXPECT_EQ(census::reportFileName("X", "pc-12", QDate(2027, 12, 31)), "X_pc-12_20271231.pxd");
    EXPECT_EQ(census::reportFileName("", "PC", QDate(2026, 1, 9)), "_PC_20260109.pxd");
}

TEST(ReportNames, PlainFileNamesRefuseWhatAFileNameCannotHold)
{
    for (const char* good : {"Cabinet_Dupont_PC_20260305.pxd", "Dupont_&_Fils.pxd", "Élise.pxd", "a.b.c"})
        EXPECT_TRUE(census::isPlainFileName(text(good))) << good;
    for (const char* bad :
         {"A\\..\\..\\x.pxd", "Dupont/Fils.pxd", "c:x.pxd", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "tab\there", ""})
        EXPECT_FALSE(census::isPlainFileName(text(bad))) << bad;
}

TEST(ReportNames, YearQueryJoinsThePlainYear)
{
    EXPECT_EQ(census::yearQuery(2026), "select numdentiste from soins where year(date) = 2026 group by numdentiste");
}

TEST(ReportLines, CountsArePrintedWithBlanksAndSummedUpAsPlainDigits)
{
    const struct
    {
        census::Year year;
        const char* line;
        const char* summary;
    } cases[] = {
        {{2025, 0, {}}, "2025; 0 ", " NOMBRE DE DENTISTES 2025 = 0"},
        {{2026, 2, {}}, "2026; 2 ", " NOMBRE DE DENTISTES 2026 = 2"},
        {{2027, 1234567, {}}, "2027; 1234567 ", " NOMBRE DE DENTISTES 2027 = 1234567"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(census::countLine(c.year), c.line);
        EXPECT_EQ(census::countSummary(c.year), c.summary);
    }
}

TEST(ReportLines, DentistsLineEndsWithFinAndSummaryListsThreeFieldsEach)
{
    census::Year none{2025, 3, {}};
    EXPECT_EQ(census::dentistsLine(none), "FIN");
    EXPECT_TRUE(census::dentistsSummary(none).isEmpty());

    census::Year two{2026, 2, {{text("Dr Noël"), "3-1", "a@b.be"}, {"Dr B", Value(), Value()}}};
    EXPECT_EQ(census::dentistsLine(two), text("Dr Noël;3-1;Dr B;;FIN"));
    EXPECT_EQ(census::dentistsSummary(two), QStringList({text("Dr Noël"), "3-1", "a@b.be", "Dr B", "", ""}));
}

census::Header header(const Value& workstations)
{
    return {QDateTime(QDate(2026, 3, 5), QTime(14, 2, 31)),
            "NL",
            "8.6.8",
            "SERVEUR",
            "POSTE1",
            text("Cabinet Élise"),
            Value(),
            text("Liège"),
            workstations};
}

TEST(ReportLines, HeaderLineEndsWithSettingsField20WrittenByItself)
{
    const QString start = fmt::shortDate(QDate(2026, 3, 5)) + ';' + fmt::time(QTime(14, 2, 31)) +
                          text(";NL;8.6.8;VERSION PLURI;SERVEUR;POSTE1;Cabinet Élise;;Liège;");
    EXPECT_EQ(census::headerLine(header(qlonglong(3))), start + " 3 ");
    EXPECT_EQ(census::headerLine(header(qlonglong(-2))), start + "-2 ");
    EXPECT_EQ(census::headerLine(header(Value())), start + "Null");
}

TEST(ReportLines, HeaderSummaryHasSevenLinesWithNullAsNothing)
{
    const QStringList lines = census::headerSummary(header(Value()));
    EXPECT_EQ(lines,
              QStringList({"DATE: " + fmt::shortDate(QDate(2026, 3, 5)) + ' ' + fmt::time(QTime(14, 2, 31)),
                           "VERSION PLURI 8.6.8 NL", "SERVEUR POSTE1", text("Cabinet Élise"), "", text("Liège"), ""}));
    EXPECT_EQ(census::headerSummary(header(qlonglong(3))).last(), "3");
    EXPECT_EQ(
        census::introSummary(),
        QStringList({"", text("VOUS TROUVEREZ CI-DESSOUS LES INFORMATIONS COLLECTEES À LA SUITE DE CETTE MISE A JOUR"),
                     text("LA POURSUITE DE CETTE MISE À JOUR VAUT ACCEPTATION DE L'ENVOI DE CES DONNEES À NORVIX")}));
}

TEST(ReportAnsi, WritesWindows1252AndAQuestionMarkForTheRest)
{
    const struct
    {
        const char* in;
        QByteArray out;
    } cases[] = {
        {"Élise Müller", "\xC9lise M\xFCller"},
        {"Cœur 10 € – Œuvre", "C\x9C"
                              "ur 10 \x80 \x96 \x8C"
                              "uvre"},
        {"Łódź", "?\xF3"
                 "d?"},
        {"a\xF0\x9F\x98\x80z", "a?z"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toAnsi(text(c.in)), c.out) << c.in;
}

TEST(ReportAddresses, NotificationEncodesEachValueFromItsAnsiBytes)
{
    const struct
    {
        const char* base;
        const char* login;
        const char* caption;
        const char* address;
    } cases[] = {
        {"http://www.norvix.invalid/", "Cabinet_Dupont", "Mise à jour 3/2021 : version 8.6.8",
         "http://www.norvix.invalid/"
         "maj.php?Login=Cabinet_Dupont&Maj=Mise%20%E0%20jour%203%2F2021%20%3A%20version%208.6.8"},
        {"http://127.0.0.1:8080", "Dupont_&_Fils", "x", "http://127.0.0.1:8080/maj.php?Login=Dupont_%26_Fils&Maj=x"},
        {"http://h/", "C\xC5\x93ur#1=2+3", "", "http://h/maj.php?Login=C%9Cur%231%3D2%2B3&Maj="},
        {"http://h/", "", "", "http://h/maj.php?Login=&Maj="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upload::notificationAddress(c.base, text(c.login), text(c.caption)), c.address) << c.login;
}

TEST(ReportAddresses, FtpAddressCarriesTheEncodedCredentialsAndNoPath)
{
    TransferSettings s;
    s.ftpHost = "127.0.0.1:2121";
    s.userName = "norvix";
    s.password = "ab12cd34";
    EXPECT_EQ(upload::ftpAddress(s), "ftp://norvix:ab12cd34@127.0.0.1:2121");
    s.ftpHost = "ftp.norvix.invalid";
    s.password = "p@ss:w/rd";
    EXPECT_EQ(upload::ftpAddress(s), "ftp://norvix:p%40ss%3Aw%2Frd@ftp.norvix.invalid");
}

TEST(ReportAddresses, PutCommandNamesTheFileTwice)
{
    EXPECT_EQ(upload::putCommand("A_PC_20260305.pxd"), "put c:\\praxidome\\MAJ\\A_PC_20260305.pxd ./A_PC_20260305.pxd");
    EXPECT_EQ(upload::putCommand("a b.pxd"), "put \"c:\\praxidome\\MAJ\\a b.pxd\" \"./a b.pxd\"");
}

} // namespace

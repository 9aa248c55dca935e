#include "platform/Ansi.h"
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

TEST(ReportNames, PlainFileNamesRefuseWhatAFileNameCannotHold)
{
    for (const char* good : {"Cabinet_Dupont_PC_20260305.pxd", "Dupont_&_Fils.pxd", "Élise.pxd", "a.b.c"})
        EXPECT_TRUE(census::isPlainFileName(text(good))) << good;
    for (const char* bad :
         {"A\\..\\..\\x.pxd", "Dupont/Fils.pxd", "c:x.pxd", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "tab\there", ""})
        EXPECT_FALSE(census::isPlainFileName(text(bad))) << bad;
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

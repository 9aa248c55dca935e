#pragma once

#include "platform/Transfer.h"

#include <QString>

// The addresses of the upload, free of the network.
namespace maj::upload {

// base + "maj.php?Login=" + report name + "&Maj=" + caption. Each value is percent-encoded from
// its Windows-1252 bytes, so the maker's server decodes the very bytes the program always sent and
// a "&", "#" or "=" in a practice name cannot cut the query.
QString notificationAddress(const QString& webBaseUrl, const QString& reportName, const QString& caption);
// "ftp://user:password@host[:port]", the credentials percent-encoded, no path.
QString ftpAddress(const TransferSettings& settings);
// "put c:\praxidome\MAJ\<name> ./<name>"; a name holding a blank is quoted for the component.
QString putCommand(const QString& fileName);

} // namespace maj::upload

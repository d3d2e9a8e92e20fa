#pragma once

#include <span>
#include <string>
#include <string_view>

#include "export/ExportRows.h"

namespace exporter {

inline constexpr std::string_view kDefaultProductUrl = "https://kolvaro.example.org/";

// The document as bytes: ISO-8859-1, every line ending in CR LF. `rows` are in date order
// (row 0 latest); they are written from the last to the first.
std::string BuildHtmlDocument(std::span<const ExportRow> rows, std::string_view productUrl = kDefaultProductUrl);
std::string BuildHtmlDocument(const ExportRows& rows, std::string_view productUrl = kDefaultProductUrl);

// Writes the document to `path` atomically. Throws ExportError with "File access denied",
// "Disk full", "I/O error <code>" or, for a folder that is not there, "Cannot create file
// <path>"; the existing file is untouched and nothing is left behind.
void WriteHtmlExport(const std::string& path, std::span<const ExportRow> rows,
                     std::string_view productUrl = kDefaultProductUrl);
void WriteHtmlExport(const std::string& path, const ExportRows& rows, std::string_view productUrl = kDefaultProductUrl);

// The text of an output error by its errno: "File access denied", "Disk full" or
// "I/O error <code>".
std::string IoErrorText(int errorCode);

}  // namespace exporter

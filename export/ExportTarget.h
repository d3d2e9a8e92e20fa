#pragma once

#include <string>

namespace exporter {

// Refuses a target that the export must not replace, before anything is written: the open
// register file itself under any name (a symbolic or hard link to it), and any file that is a
// register by its root element, such as another register or a backup. `registerFile` is the
// open register's file, empty when there is none. Throws ExportError with a sentence naming
// `target`; a target that does not exist or cannot be read is left to the writer.
void CheckExportTarget(const std::string& target, const std::string& registerFile);

}  // namespace exporter

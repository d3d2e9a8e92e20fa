#pragma once

#include <string>
#include <string_view>

namespace exporter {

// A cell's text made safe to stand in the document as markup, so the page is well-formed XML
// and runs nothing a register file brings along. What records may hold as markup stays exactly
// as stored: the elements b, i, em, strong, small, sub and sup without attributes, each opened
// and closed within the text and nested properly; a line break "<br>", "<br/>" or "<br />"
// (written "<br />"); a link "<a href=...>" with one quoted address that begins with
// "http://", "https://" or "mailto:", not inside another link; character references of
// characters XML may hold and XML's five named references. HTML's named references ("&auml;")
// become numeric ones ("&#228;"). Everything else is text: "<" becomes "&lt;", ">" "&gt;",
// "&" "&amp;". A C0 control other than tab, line feed and carriage return is written as the
// register file holds it, U+10FFFD and its caret letter (0x01 as U+10FFFD "A"); DEL, a C1
// control, U+FFFE and U+FFFF become "&#65533;".
//
// Text and result are UTF-8; carriage returns and bytes that are not UTF-8 stay, for the cell
// writer to mark up and encode. Returns `text` itself when nothing needs a change, otherwise
// the result, which is held in `scratch`.
std::string_view SanitiseCellText(std::string_view text, std::string& scratch);

}  // namespace exporter

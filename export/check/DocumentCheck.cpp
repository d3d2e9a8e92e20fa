/*
 * Parses an exported document with libxml2 and returns what is wrong with it as text, empty if
 * nothing is. Parser messages end the check at once; a document without them goes to Walker, which
 * descends from the root. Document holds the page's own elements against fixed tables and passes
 * what lies inside a td to Cell, which accepts a small set of markup; both leave nodes that are
 * not elements to Content. The walk reports the first fault it met.
 */
#include "export/check/DocumentCheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace exportcheck {

namespace {

std::string_view Text(const xmlChar* text) {
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// Parser messages other than the one about "&nbsp;", collected through the context.
void CollectError(void*, xmlErrorPtr error) {
    if (error == nullptr || error->ctxt == nullptr) {
        return;
    }
    auto* ctxt = static_cast<xmlParserCtxtPtr>(error->ctxt);
    // FindFault has put the address of its message string here; libxml2 leaves this field to the
    // application.
    auto* messages = static_cast<std::string*>(ctxt->_private);
    // The external DTD that declares nbsp is not loaded, so each empty cell's "&nbsp;" draws this
    // message. str1 holds the entity's name; other undeclared names are still collected.
    const bool undeclaredNbsp =
        (error->code == XML_WAR_UNDECLARED_ENTITY || error->code == XML_ERR_UNDECLARED_ENTITY) &&
        error->str1 != nullptr && std::strcmp(error->str1, "nbsp") == 0;
    if (!undeclaredNbsp && messages != nullptr) {
        *messages += "line " + std::to_string(error->line) + ": " + (error->message ? error->message : "?");
    }
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
               return p == (t >= 'A' && t <= 'Z' ? static_cast<char>(t - 'A' + 'a') : t);
           });
}

bool IsSafeAddress(std::string_view value) {
    return StartsWithIgnoringCase(value, "http://") || StartsWithIgnoringCase(value, "https://") ||
           StartsWithIgnoringCase(value, "mailto:");
}

std::string AttributeValue(xmlAttrPtr attribute) {
    // The last argument has references replaced, so "&amp;" comes back as "&". The string belongs
    // to the caller, hence the copy before xmlFree.
    xmlChar* value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    std::string text(Text(value));
    xmlFree(value);
    return text;
}

// The prefix stays in the name, so "x:b" cannot pass for "b". Elements under the page's default
// namespace have no prefix and keep their plain names.
std::string QualifiedName(xmlNodePtr node) {
    std::string name;
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        name = std::string(Text(node->ns->prefix)) + ":";
    }
    return name + std::string(Text(node->name));
}

std::string QualifiedName(xmlAttrPtr attribute) {
    std::string name;
    if (attribute->ns != nullptr && attribute->ns->prefix != nullptr) {
        name = std::string(Text(attribute->ns->prefix)) + ":";
    }
    return name + std::string(Text(attribute->name));
}

// The table count and the first fault build up during a walk and are not reset, so an object
// serves one Walk.
class Walker {
public:
    explicit Walker(std::size_t rows) : FRows(rows) {}

    std::string Walk(xmlDocPtr doc) {
        int elements = 0;
        // The document type and the comment after the root are children of the document as well;
        // only elements are looked at.
        for (xmlNodePtr node = doc->children; node != nullptr; node = node->next) {
            if (node->type == XML_ELEMENT_NODE) {
                ++elements;
                if (QualifiedName(node) != "html") {
                    Fault("the root is " + QualifiedName(node));
                }
                Document(node, "");
            }
        }
        if (elements != 1) {
            Fault("the document has " + std::to_string(elements) + " root elements");
        }
        // Known only now, since Document counts the tables as it descends.
        if (FTables != 1) {
            Fault(std::to_string(FTables) + " tables");
        }
        return FFault;
    }

private:
    void Fault(const std::string& what) {
        // The walk goes on after a fault, and later ones may merely follow from it, so the first
        // is kept.
        if (FFault.empty()) {
            FFault = what;
        }
    }

    // The document's own elements, their parents and their attributes.
    void Document(xmlNodePtr element, const std::string& parent) {
        // Pairs of parent and child, the root having the parent "". A script in the head looks up
        // {"head", "script"}, finds nothing and is a fault. No pair starts with "td", because its
        // children go to Cell.
        static const std::set<std::pair<std::string, std::string>> kChildren = {
            {"", "html"},      {"html", "head"}, {"html", "body"},  {"head", "title"}, {"head", "meta"},
            {"head", "style"}, {"body", "h2"},   {"body", "table"}, {"body", "p"},     {"table", "tr"},
            {"tr", "th"},      {"tr", "td"},     {"p", "a"},
        };
        // The root's xmlns is missing here because libxml2 keeps namespace declarations in nsDef,
        // apart from the attributes.
        static const std::set<std::pair<std::string, std::string>> kAttributes = {
            {"html", "xml:lang"}, {"meta", "http-equiv"}, {"meta", "content"}, {"meta", "name"}, {"style", "type"},
            {"body", "style"},    {"tr", "style"},        {"tr", "class"},     {"p", "id"},      {"a", "href"},
        };
        const std::string name = QualifiedName(element);
        if (!kChildren.contains({parent, name})) {
            Fault("<" + name + "> inside <" + parent + ">");
            return;
        }
        for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
            const std::string attributeName = QualifiedName(attribute);
            if (!kAttributes.contains({name, attributeName})) {
                Fault("attribute " + attributeName + " on <" + name + ">");
            } else if (attributeName == "href" && !IsSafeAddress(AttributeValue(attribute))) {
                Fault("a link to " + AttributeValue(attribute));
            }
        }
        if (name == "table") {
            ++FTables;
            const std::size_t rows = ChildElements(element);
            // The heading row comes on top of the records: 3 records need 4 rows.
            if (rows != FRows + 1) {
                Fault("the table has " + std::to_string(rows) + " rows, not " + std::to_string(FRows + 1));
            }
        }
        // Holds for the heading row's th cells and the records' td cells alike.
        if (name == "tr" && ChildElements(element) != 4) {
            Fault("a row of " + std::to_string(ChildElements(element)) + " cells");
        }
        const bool cell = name == "td";
        for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                if (cell) {
                    Cell(child, false);
                } else {
                    Document(child, name);
                }
            } else {
                Content(child, name);
            }
        }
    }

    // Inside a cell: the allowed markup only.
    void Cell(xmlNodePtr element, bool inLink) {
        static const std::set<std::string> kAllowed = {"b", "i", "em", "strong", "small", "sub", "sup", "br", "a"};
        const std::string name = QualifiedName(element);
        if (!kAllowed.contains(name)) {
            Fault("<" + name + "> in a cell");
            return;
        }
        // The flag comes down through elements in between, so a link within a "b" within a link is
        // found too.
        if (name == "a" && inLink) {
            Fault("a link inside a link");
        }
        // The attribute loop below would not see a declaration, as it is not among the properties.
        if (element->nsDef != nullptr) {
            Fault("a namespace declared on <" + name + "> in a cell");
        }
        int attributes = 0;
        for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
            ++attributes;
            if (name != "a" || QualifiedName(attribute) != "href") {
                Fault("attribute " + QualifiedName(attribute) + " on <" + name + "> in a cell");
            } else if (!IsSafeAddress(AttributeValue(attribute))) {
                Fault("a link to " + AttributeValue(attribute) + " in a cell");
            }
        }
        // The loop judges only attributes that are there; a bare "<a>" passes it and is caught
        // here with a count of 0.
        if (name == "a" && attributes != 1) {
            Fault("a link with " + std::to_string(attributes) + " attributes in a cell");
        }
        if (name == "br" && element->children != nullptr) {
            Fault("a line break with content");
        }
        for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                Cell(child, inLink || name == "a");
            } else {
                // The parent is given as "td", not the element's own name, because Content accepts
                // "&nbsp;" only there; so it may also stand inside a "b" in a cell.
                Content(child, "td");
            }
        }
    }

    // Nodes other than elements: text anywhere, the style sheet's comment, and "&nbsp;" in cells.
    void Content(xmlNodePtr node, const std::string& parent) {
        switch (node->type) {
            case XML_TEXT_NODE:
                return;
            case XML_COMMENT_NODE:
                if (parent != "style") {
                    Fault("a comment inside <" + parent + ">");
                }
                return;
            // The parser is not asked to substitute entities, so "&nbsp;" remains a node of its
            // own, while character references and XML's five named ones have become text.
            case XML_ENTITY_REF_NODE:
                if (parent != "td" || Text(node->name) != "nbsp") {
                    Fault("a reference to " + std::string(Text(node->name)) + " inside <" + parent + ">");
                }
                return;
            default:
                // Processing instructions and CDATA sections, for example, end up here.
                Fault("a node of type " + std::to_string(node->type) + " inside <" + parent + ">");
        }
    }

    static std::size_t ChildElements(xmlNodePtr element) {
        std::size_t count = 0;
        for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
            // The line breaks and indents between tags are text nodes among the children and must
            // not count as rows or cells.
            count += child->type == XML_ELEMENT_NODE ? 1 : 0;
        }
        return count;
    }

    std::size_t FRows;
    int FTables = 0;
    std::string FFault;
};

}  // namespace

std::string FindFault(std::string_view document, std::size_t rows) {
    const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) {
        return "no parser";
    }
    std::string messages;
    ctxt->_private = &messages;
    // Set in this context's own handler table, so other parsers in the process keep theirs.
    ctxt->sax->serror = CollectError;
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlCtxtReadMemory(ctxt.get(), document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                          XML_PARSE_NONET),
        xmlFreeDoc);
    if (!doc || ctxt->wellFormed == 0) {
        return "not well-formed: " + messages;
    }
    // A well-formed document can still draw messages, such as one about an undeclared namespace
    // prefix; these count as faults too.
    if (!messages.empty()) {
        return messages;
    }
    return Walker(rows).Walk(doc.get());
}

}  // namespace exportcheck

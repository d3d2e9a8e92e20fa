/*
 * Builds a synthetic register from a record count and a seed, and turns it into file bytes.
 * GenerateRegister passes both to a Generator, whose one random engine feeds each choice; adding,
 * dropping or reordering a draw therefore changes what follows it. Lengths are counted in code
 * points, not bytes, because the word lists hold multi-byte letters. RegisterFileBytes serializes
 * the image and, for the older form, removes the encoding declaration before each character
 * becomes one byte. WriteWholeFile then stores the result.
 */
#include "bench/RegisterGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "register/DataPacket.h"

namespace bench {
namespace {

// Word lists. Umlauts, "ß", the Windows-1252 characters above 0x7F ("€", "–", "„“") and the
// characters XML must escape ("&", "'", '"', "<") are all in, so both file forms and the
// filters see them.
constexpr std::array kCategoryStems = {
    "Finanzen",
    "Bau",
    "Schule",
    "Kultur",
    "Sport",
    "Umwelt",
    "Verkehr",
    "Soziales",
    "Personal",
    "Öffentlichkeitsarbeit",
    "Jugend",
    "Feuerwehr",
    "Wirtschaft",
    "Tourismus",
    "Friedhof",
    "Wasser",
    "Abfall",
    "Grünflächen",
    "Kindergarten",
    "Senioren",
    "Partnerschaft",
    "Vereine",
    "Ordnung",
    "Gesundheit",
    "Energie",
    "Digitalisierung",
    "Straßen",
    "Liegenschaften",
    "Bürgerbeteiligung",
    "Gemeinderat",
};
// The empty first entry leaves the stem alone, so the first 30 of the 300 combinations are plain
// stems.
constexpr std::array kCategoryAreas = {
    "", " Nord", " Süd", " Ost", " West", " Mitte", " - Haushalt", " - Planung", " / Ausschuss", " (alt)",
};

constexpr std::array kWords = {
    "Haushalt",
    "Beschluss",
    "Gemeinderat",
    "Änderung",
    "Übergabe",
    "Öffnungszeiten",
    "Straße",
    "Grundstück",
    "Bürgermeister",
    "Zuschuss",
    "Satzung",
    "Gebühren",
    "Vergabe",
    "Auftrag",
    "Sanierung",
    "Neubau",
    "Erweiterung",
    "Antrag",
    "Stellungnahme",
    "Bebauungsplan",
    "Förderung",
    "Verein",
    "Schule",
    "Kindergarten",
    "Sporthalle",
    "Feuerwehrhaus",
    "Fahrzeug",
    "Beschaffung",
    "Jahresabschluss",
    "Prüfung",
    "Bericht",
    "Ausschuss",
    "Sitzung",
    "Tagesordnung",
    "Wahl",
    "Vorsitz",
    "Übernahme",
    "Kosten",
    "Mehrkosten",
    "Finanzierung",
    "Kredit",
    "Rücklage",
    "Zuführung",
    "Entnahme",
    "Wasserleitung",
    "Abwasser",
    "Kläranlage",
    "Friedhof",
    "Bäume",
    "Pflanzung",
    "Spielplatz",
    "Gehweg",
    "Radweg",
    "Beleuchtung",
    "Parkplätze",
    "Verkehrsberuhigung",
    "Zone",
    "Bürgerversammlung",
    "Einwohner",
    "Anfrage",
    "Genehmigung",
    "Ablehnung",
    "Zustimmung",
    "einstimmig",
    "mehrheitlich",
    "beschlossen",
    "vertagt",
    "zurückgestellt",
    "geprüft",
    "gemäß",
    "für",
    "über",
    "die",
    "der",
    "das",
    "und",
    "mit",
    "von",
    "zur",
    "zum",
    "im",
    "am",
    "nach",
    "Vorlage",
    "Nr.",
    "Anlage",
    "Größe",
    "Maßnahme",
    "Fußweg",
    "Müllabfuhr",
    "Öl",
    "Heizung",
    "Photovoltaik",
    "Dach",
    "Fenster",
    "Turnhalle",
    "Mensa",
    "Ganztagsbetreuung",
    "Ferienprogramm",
    "Partnergemeinde",
    "Jubiläum",
    "Ehrung",
    "Spende",
    "Annahme",
    "Vertrag",
    "Pacht",
    "Miete",
    "Kauf",
    "Verkauf",
    "Tausch",
    "Erbbaurecht",
    "Grenze",
    "Vermessung",
    "„Dorfmitte“",
    "–",
    "500 €",
    "O'Neil",
    "Bau & Verkehr",
    "\"Entwurf\"",
    "<Anlage 2>",
};
// Titles begin with these when they begin lower case.
constexpr std::array kLowerStarts = {"über", "änderung", "zur", "öffentliche", "neue", "ärger"};

// The keyword pool: prefix, middle and suffix picked by the index's digits, 40 * 25 * 20 words.
constexpr std::array kKeywordPrefixes = {
    "Bau",   "Schul", "Haus",   "Wald",  "Straßen", "Grün",   "Wasser",  "Kinder", "Bürger", "Sport",
    "Markt", "Kirch", "Dorf",   "Feld",  "Berg",    "Tal",    "Brücken", "Rat",    "Park",   "Hallen",
    "Müll",  "Strom", "Gas",    "Licht", "Rad",     "Bus",    "Bahn",    "Hof",    "Garten", "Weg",
    "Platz", "Turm",  "Mühlen", "Fluss", "See",     "Wiesen", "Acker",   "Stadt",  "Land",   "Kreis",
};
constexpr std::array kKeywordMiddles = {
    "amt",  "platz", "weg",  "hof",   "feld",   "garten", "haus",    "plan", "bau",  "gebiet", "zone", "netz", "kasse",
    "fest", "rat",   "gast", "markt", "straße", "kreuz",  "brunnen", "steg", "wald", "hügel",  "ufer", "tor",
};
constexpr std::array kKeywordSuffixes = {
    "",        "ordnung", "förderung", "gebühr",  "satzung", "kosten", "pflege", "planung", "sanierung", "verwaltung",
    "bericht", "vertrag", "antrag",    "prüfung", "beirat",  "fonds",  "ausbau", "konzept", "reform",    "zuschuss",
};
// PoolKeyword takes the suffix index without a modulo, so the pool size in the header must match
// the product of the three lists.
static_assert(kKeywordPrefixes.size() * kKeywordMiddles.size() * kKeywordSuffixes.size() == kKeywordPoolSize);

// The search probe: no other word of the lists contains it.
constexpr std::string_view kRareWord = "Kanalsanierung";

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "für" has four bytes but
// gives 3.
std::size_t CodePoints(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Byte length of the first `count` code points.
std::size_t PrefixBytes(std::string_view utf8, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < utf8.size(); ++i) {
        // Stops at the lead byte of the code point after the last one wanted, so a cut here never
        // splits a character. For "für" and count 2, the lead bytes at 0 and 1 are counted, the
        // continuation byte at 2 is passed over and the result is 3. A text with fewer code points
        // gives its full size.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == count) {
            break;
        }
    }
    return i;
}

// Case changes for the letters the lists use: A-Z and the umlauts ("ß" has no capital here).
std::string ChangeCase(std::string_view text, bool upper) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        if (upper && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!upper && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < out.size()) {
            auto& next = reinterpret_cast<unsigned char&>(out[i + 1]);
            // ä ö ü are C3 A4 / B6 / BC, Ä Ö Ü are C3 84 / 96 / 9C.
            if (upper && (next == 0xA4 || next == 0xB6 || next == 0xBC)) {
                // Both cases differ by 0x20 in the second byte, so the length stays the same: "ö"
                // is C3 B6 and becomes C3 96.
                next = static_cast<unsigned char>(next - 0x20);
            } else if (!upper && (next == 0x84 || next == 0x96 || next == 0x9C)) {
                next = static_cast<unsigned char>(next + 0x20);
            }
            // The second byte of the pair is done with and must not be looked at as a letter of
            // its own.
            ++i;
        }
    }
    return out;
}

// Holds the random engine and draws one register from it. Run continues the engine's sequence, so
// a second call on the same object would give different records.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : FRandom(seed) {
        FWordChars.reserve(kWords.size());
        for (const char* word : kWords) {
            FWordChars.push_back(CodePoints(word));
        }
    }

    reg::RegisterImage Run(int recordCount) {
        reg::RegisterImage image;
        image.records.reserve(static_cast<std::size_t>(recordCount));
        std::int32_t nextId = 1;
        for (int i = 0; i < recordCount; ++i) {
            // Some IDs were deleted over the years.
            if (Below(60) == 0) {
                // Skips one ID, about once in 60 records: with nextId at 5 the record gets 6 and
                // the next one 7 or 8.
                ++nextId;
            }
            image.records.push_back(MakeRecord(nextId++));
        }
        // Records edited later moved to the end of the register order.
        std::stable_partition(image.records.begin(), image.records.end(),
                              [this](const reg::Record&) { return Below(10) != 0; });
        // Lies above the highest ID given out, by 1 to 5: after a last ID of 1020, nextId is 1021
        // and the value falls in 1021 to 1025.
        image.autoIncValue = nextId + static_cast<std::int32_t>(Below(5));
        return image;
    }

private:
    // Uses nothing but the engine's output, which the C++ standard fixes, while the standard
    // distributions may differ between library implementations. The bound must be above zero.
    std::uint64_t Below(std::uint64_t bound) { return FRandom() % bound; }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(FRandom() >> 11) * 0x1.0p-53; }
    bool Percent(int percent) { return Below(100) < static_cast<std::uint64_t>(percent); }

    reg::Record MakeRecord(std::int32_t id) {
        reg::Record record;
        record.ID = id;
        record.Speziell = MakeCategory();
        if (!Percent(3)) {
            static const std::int32_t first = platform::Date::FromYmd(1985, 1, 1)->Serial();
            static const std::int32_t last = platform::Date::FromYmd(2024, 12, 31)->Serial();
            // The + 1 makes the last day of the range reachable as well.
            record.Datum = platform::Date::FromSerial(first + static_cast<std::int32_t>(Below(last - first + 1)));
        }
        // Needs the date already set, because some titles consist of its year at the start.
        record.Titel = MakeTitle(record.Datum);
        // An empty list is stored as an empty text half of the time and otherwise leaves the field
        // unset, so both forms occur. The 50 percent draw is made only when the list is empty.
        if (auto keywords = MakeKeywords(); !keywords.empty() || Percent(50)) {
            record.Stichworte = std::move(keywords);
        }
        if (!Percent(3)) {
            record.Beschreibung = MakeDescription();
        }
        return record;
    }

    std::string MakeCategory() {
        if (Percent(25)) {
            return {};
        }
        // Few categories are common, most are rare.
        const double u = Unit();
        // Squaring u favours low indexes: half of the draws fall in the first 75 of 300. For u =
        // 0.5 the index is 75, which gives stem 15 and area 2, "Wasser Süd". As u stays below 1,
        // the index stays below 300.
        const auto index = static_cast<std::size_t>(u * u * kCategoryStems.size() * kCategoryAreas.size());
        std::string name =
            std::string(kCategoryStems[index % kCategoryStems.size()]) + kCategoryAreas[index / kCategoryStems.size()];
        const auto spelling = Below(100);
        // One draw decides the spelling: 0 to 8 gives lower case, 9 to 14 upper case and the rest
        // keeps the list's form.
        if (spelling < 9) {
            return ChangeCase(name, false);
        }
        if (spelling < 15) {
            return ChangeCase(name, true);
        }
        return name;
    }

    std::string MakeTitle(const std::optional<platform::Date>& date) {
        const std::size_t target = 10 + Below(41);
        std::string title;
        std::size_t chars = 0;
        const auto roll = Below(100);
        // The thresholds are cumulative: 2 percent start with a year, 1 percent with "ß-Regelung",
        // 5 percent with a lower-case word, and the others start empty.
        if (roll < 2) {
            title = std::to_string(date ? date->Year() : 1990 + static_cast<int>(Below(30)));
        } else if (roll < 3) {
            title = "ß-Regelung";
        } else if (roll < 8) {
            title = kLowerStarts[Below(kLowerStarts.size())];
        }
        chars = CodePoints(title);
        // Whole words are added until the target is reached, so the last one may overshoot it.
        while (chars < target) {
            if (!title.empty()) {
                title += ' ';
                ++chars;
            }
            const auto w = Below(kWords.size());
            title += kWords[w];
            chars += FWordChars[w];
        }
        // Only the limit of 50 is enforced, not the target. With 45 characters and a target of 48,
        // a blank and "Verkehrsberuhigung" make 64, which is cut to 50. The cut can leave a blank
        // at the end.
        if (chars > 50) {
            title.resize(PrefixBytes(title, 50));
        }
        return title;
    }

    std::string MakeKeyword() {
        // Skewed so that some keywords recur in many records.
        const double u = Unit();
        // The cube skews more strongly than the square used for categories: u = 0.5 gives index
        // 2500, so half of the draws come from an eighth of the pool.
        std::string keyword = PoolKeyword(static_cast<int>(u * u * u * kKeywordPoolSize));
        const auto spelling = Below(100);
        if (spelling < 12) {
            return ChangeCase(keyword, false);
        }
        if (spelling < 20) {
            return ChangeCase(keyword, true);
        }
        return keyword;
    }

    std::string MakeKeywords() {
        const auto count = Below(7);
        std::string text;
        std::size_t chars = 0;
        for (std::uint64_t k = 0; k < count; ++k) {
            std::string piece;
            if (k > 0) {
                const auto blanks = Below(100);
                // The separator belongs to the piece, so that it is counted against the field
                // width together with its keyword.
                piece = blanks < 50 ? "," : blanks < 95 ? ", " : " , ";
            }
            piece += MakeKeyword();
            const std::size_t pieceChars = CodePoints(piece);
            // A keyword that would pass the width ends the list instead of being cut, so the text
            // holds whole keywords only.
            if (chars + pieceChars > static_cast<std::size_t>(reg::WidthOf(reg::Field::Stichworte))) {
                break;
            }
            text += piece;
            chars += pieceChars;
        }
        // A trailing blank is added only where the width still has room for it.
        if (!text.empty() && chars < static_cast<std::size_t>(reg::WidthOf(reg::Field::Stichworte)) && Percent(3)) {
            text += ' ';
        }
        return text;
    }

    std::string MakeDescription() {
        if (Percent(2)) {
            return {};
        }
        const std::size_t target = 1 + Below(2000);
        std::string text;
        // Leaves half a byte extra per character for umlauts and other multi-byte letters.
        text.reserve(target + target / 2);
        std::size_t chars = 0;
        std::size_t lineChars = 0;
        std::size_t lineTarget = 20 + Below(140);
        const bool rare = Percent(2);
        bool sentenceStart = true;
        while (chars < target) {
            if (lineChars >= lineTarget) {
                // The line break counts as two characters of the text but none of the new line.
                // The length is tested between words, so a line can run past its target by part of
                // a word.
                text += "\r\n";
                chars += 2;
                lineChars = 0;
                lineTarget = 20 + Below(140);
            } else if (lineChars > 0) {
                text += ' ';
                ++chars;
                ++lineChars;
            }
            std::string_view word;
            std::size_t wordChars = 0;
            // The extra draw is made only in descriptions marked rare; the others go straight to
            // the word list.
            if (rare && Below(40) == 0) {
                word = kRareWord;
                // The byte length serves as the character count because this word is pure ASCII.
                wordChars = word.size();
            } else {
                const auto w = Below(kWords.size());
                word = kWords[w];
                wordChars = FWordChars[w];
            }
            text += word;
            chars += wordChars;
            lineChars += wordChars;
            // A full stop cannot follow the first word of a sentence, so each finished sentence
            // has at least two words.
            if (!sentenceStart && Below(8) == 0) {
                text += '.';
                ++chars;
                ++lineChars;
                sentenceStart = true;
            } else {
                sentenceStart = false;
            }
        }
        if (chars > target) {
            text.resize(PrefixBytes(text, target));
        }
        // Make sure the rare word survives the cut at least once in such descriptions.
        if (rare && text.find(kRareWord) == std::string::npos) {
            // Makes room for the word and one blank within the target: for a target of 100 and the
            // 14 letters of the word, 85 characters are kept. With a target of 15 or less nothing
            // is kept and the word stands alone, even if it is longer than the target.
            const std::size_t room =
                PrefixBytes(text, target > kRareWord.size() + 1 ? target - kRareWord.size() - 1 : 0);
            text.resize(room);
            if (!text.empty()) {
                text += ' ';
            }
            text += kRareWord;
        }
        return text;
    }

    std::mt19937_64 FRandom;
    // Code points of each entry of kWords under the same index, counted once so that the text
    // loops need not do it per word.
    std::vector<std::size_t> FWordChars;
};

// Windows-1252 bytes 0x80..0x9F and the characters they stand for; 0 where the code page has none.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

const Probes& GeneratorProbes() {
    // Built on the first call and kept until the program ends, so the reference stays valid. The
    // keyword is "Schulamt", and the search text is "kanalsanierung".
    static const Probes probes{"Finanzen", PoolKeyword(1), ChangeCase(kRareWord, false)};
    return probes;
}

std::string PoolKeyword(int index) {
    // Reads the index as digits, with the prefix changing fastest. Index 2500 gives prefix 20,
    // middle 62 % 25 = 12 and suffix 2, "Müllkasseförderung". The index must lie in 0 to
    // kKeywordPoolSize - 1, as the suffix lookup has no modulo.
    const auto i = static_cast<std::size_t>(index);
    return std::string(kKeywordPrefixes[i % kKeywordPrefixes.size()]) +
           kKeywordMiddles[(i / kKeywordPrefixes.size()) % kKeywordMiddles.size()] +
           kKeywordSuffixes[i / (kKeywordPrefixes.size() * kKeywordMiddles.size())];
}

reg::RegisterImage GenerateRegister(int recordCount, std::uint64_t seed) {
    return Generator(seed).Run(recordCount);
}

std::string Utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        std::size_t length = 1;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            length = 4;
        } else {
            throw std::invalid_argument("invalid UTF-8 at byte " + std::to_string(i));
        }
        // Must come before the loop below, which reads the following bytes without a bounds check.
        if (i + length > utf8.size()) {
            throw std::invalid_argument("truncated UTF-8 at byte " + std::to_string(i));
        }
        for (std::size_t k = 1; k < length; ++k) {
            // Each following byte adds six bits. For "€", E2 82 AC, cp goes from 0x02 to 0x82 to
            // 0x20AC.
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        // In these two ranges the Windows-1252 byte equals the code point.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
        } else {
            // The position in the table gives the byte: U+2013 stands at index 22 and becomes
            // 0x96. Code points 0x80 to 0x9F are not in the table and throw.
            const auto* found = std::find(kWindows1252High.begin(), kWindows1252High.end(), cp);
            if (cp == 0 || found == kWindows1252High.end()) {
                throw std::invalid_argument("U+" + std::to_string(static_cast<std::uint32_t>(cp)) +
                                            " has no Windows-1252 byte");
            }
            out += static_cast<char>(0x80 + (found - kWindows1252High.begin()));
        }
        i += length;
    }
    return out;
}

std::string ToOlderDataPacket(std::string_view utf8Packet) {
    std::string packet(utf8Packet);
    // The byte order mark is U+FEFF, which has no Windows-1252 byte and would make the conversion
    // throw.
    if (packet.starts_with("\xEF\xBB\xBF")) {
        packet.erase(0, 3);
    }
    if (packet.starts_with("<?xml")) {
        const auto end = packet.find("?>");
        const auto at = packet.find("encoding=");
        // The match must lie inside the declaration, since "encoding=" could also occur in the
        // document's text.
        if (end != std::string::npos && at != std::string::npos && at < end) {
            const char quote = packet[at + 9];
            const auto close = packet.find(quote, at + 10);
            std::size_t from = at;
            // Takes the blanks before the attribute along, so that version="1.0"
            // encoding="UTF-8"?> becomes version="1.0"?>.
            while (from > 0 && packet[from - 1] == ' ') {
                --from;
            }
            packet.erase(from, close + 1 - from);
        }
    }
    return Utf8ToWindows1252(packet);
}

std::string RegisterFileBytes(const reg::RegisterImage& image, FileEncoding encoding) {
    std::string packet = reg::WriteDataPacket(image);
    return encoding == FileEncoding::Utf8 ? packet : ToOlderDataPacket(packet);
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    // Binary mode keeps the bytes and the CR LF pairs unchanged on platforms that translate line
    // ends.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also catches an error that shows only then,
    // such as a full disk.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace bench

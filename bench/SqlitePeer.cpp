/*
 * Loads a register image into an in-memory SQLite database and phrases the register's filters and
 * choice lists as SQL for it. The constructor fills one table with the records and a second with
 * the single keywords cut from them; AddIndexes then builds indexes and a full-text table from
 * those rows. FilterCases pairs each filter with a WHERE condition and, for some, a complete
 * counting query, while QueryChoiceLists runs its three queries through Statement. SQLite errors
 * caught here end as std::runtime_error with SQLite's own message.
 */
#include "bench/SqlitePeer.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "bench/RegisterGenerator.h"
#include "filtering/FilterTexts.h"

namespace bench {
namespace {

// Doubles each apostrophe, so O'Neil becomes 'O''Neil'. The characters % and _ pass unchanged and
// keep their wildcard meaning when the result serves as a LIKE pattern.
std::string SqlQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

// Takes the three codes that mean success: OK from preparing and binding, ROW and DONE from
// stepping. The message is read from the connection, so call this before another SQLite call on it
// replaces the error.
void Check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string("SQLite ") + what + ": " + sqlite3_errmsg(db));
    }
}

// SQLite keeps the pointer until the statement runs: the text must stay where it is until then.
void BindText(sqlite3* db, sqlite3_stmt* statement, int index, std::optional<std::string_view> text) {
    Check(db,
          text ? sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_STATIC)
               : sqlite3_bind_null(statement, index),
          "bind");
}

// The view points into the record's own text, so the record must outlive the statement's step. A
// missing text stays nullopt and is bound as NULL.
std::optional<std::string_view> ViewOf(const reg::TextValue& text) {
    return text ? std::optional(*text) : std::nullopt;
}

}  // namespace

SqlitePeer::SqlitePeer(const reg::RegisterImage& image) {
    Check(FDb, sqlite3_open(":memory:", &FDb), "open");
    // BEGIN opens one transaction around all the inserts, which spares a commit per row; the
    // COMMIT at the end closes it.
    Execute(
        "CREATE TABLE Register (ID INTEGER, Speziell TEXT, Datum INTEGER, Titel TEXT, Stichworte TEXT, "
        "Beschreibung TEXT); CREATE TABLE Keywords (Keyword TEXT); BEGIN");
    {
        sqlite3_stmt* insert = nullptr;
        Check(FDb, sqlite3_prepare_v2(FDb, "INSERT INTO Register VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr),
              "prepare");
        sqlite3_stmt* keyword = nullptr;
        Check(FDb, sqlite3_prepare_v2(FDb, "INSERT INTO Keywords VALUES (?)", -1, &keyword, nullptr), "prepare");
        for (const reg::Record& record : image.records) {
            Check(FDb, sqlite3_bind_int(insert, 1, record.ID), "bind");
            BindText(FDb, insert, 2, ViewOf(record.Speziell));
            Check(FDb,
                  record.Datum ? sqlite3_bind_int(insert, 3, record.Datum->Serial()) : sqlite3_bind_null(insert, 3),
                  "bind");
            BindText(FDb, insert, 4, ViewOf(record.Titel));
            BindText(FDb, insert, 5, ViewOf(record.Stichworte));
            BindText(FDb, insert, 6, ViewOf(record.Beschreibung));
            Check(FDb, sqlite3_step(insert), "insert");
            // A statement must be reset before it can be bound again. Reset keeps the old
            // bindings, so all six parameters are bound anew for each record, with NULL where a
            // value is missing.
            sqlite3_reset(insert);
            // The keyword texts split at commas beforehand, as the peer's query needs them.
            const std::string_view text = record.Stichworte ? std::string_view(*record.Stichworte) : std::string_view();
            // For "a,,b" the first round inserts "a", the second finds the comma at once and skips
            // the empty piece, and the third finds none, takes the text's end (4) as the comma and
            // inserts "b"; from is then 5 and the loop ends. Blanks beside a comma stay in the
            // keyword.
            for (std::size_t from = 0; from < text.size();) {
                const std::size_t comma = std::min(text.find(',', from), text.size());
                if (comma > from) {
                    BindText(FDb, keyword, 1, text.substr(from, comma - from));
                    Check(FDb, sqlite3_step(keyword), "insert");
                    sqlite3_reset(keyword);
                }
                from = comma + 1;
            }
        }
        sqlite3_finalize(insert);
        sqlite3_finalize(keyword);
    }
    Execute("COMMIT");
}

// Call this once, after the constructor: the full-text table copies the rows present now and does
// not follow later changes to Register, and a second call fails because the names exist. ANALYZE
// comes last so that the planner's statistics cover the new indexes.
void SqlitePeer::AddIndexes() {
    Execute(
        "CREATE INDEX RegisterSpeziell ON Register(Speziell); "
        "CREATE INDEX RegisterSpeziellNocase ON Register(Speziell COLLATE NOCASE); "
        "CREATE INDEX RegisterDatum ON Register(Datum); "
        "CREATE VIRTUAL TABLE RegisterText USING fts5(Titel, Stichworte, Beschreibung, tokenize = 'trigram'); "
        "INSERT INTO RegisterText(rowid, Titel, Stichworte, Beschreibung) "
        "SELECT rowid, Titel, Stichworte, Beschreibung FROM Register; ANALYZE");
}

// sqlite3_close refuses while a prepared statement is still open, so every Statement must be
// destroyed before its peer.
SqlitePeer::~SqlitePeer() {
    sqlite3_close(FDb);
}

void SqlitePeer::Execute(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and freed before the throw.
        std::string text = message != nullptr ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("SQLite: " + text + " in " + sql);
    }
}

// If preparing fails, SQLite leaves the statement null, so nothing remains to finalize although
// the destructor does not run.
SqlitePeer::Statement::Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &FStatement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db) + " in " + sql);
    }
}

SqlitePeer::Statement::~Statement() {
    sqlite3_finalize(FStatement);
}

// Meant for queries that yield a row, as count(*) does. The reset lets the same statement run
// again.
std::int64_t SqlitePeer::Statement::Scalar() {
    Check(sqlite3_db_handle(FStatement), sqlite3_step(FStatement), "step");
    const std::int64_t value = sqlite3_column_int64(FStatement, 0);
    sqlite3_reset(FStatement);
    return value;
}

std::vector<std::string> SqlitePeer::Statement::Texts() {
    std::vector<std::string> texts;
    int rc = 0;
    while ((rc = sqlite3_step(FStatement)) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(FStatement, 0);
        texts.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(FStatement, 0)));
    }
    // The loop ends on DONE as well as on an error; only this check tells a complete list from a
    // broken-off one.
    Check(sqlite3_db_handle(FStatement), rc, "step");
    sqlite3_reset(FStatement);
    return texts;
}

// The conditions joined by OR carry no parentheses, so bracket them before adding an AND. The
// full-text query of "Search" needs the table that AddIndexes creates.
std::vector<FilterCase> FilterCases(const reg::RegisterImage& image, const platform::LocaleServices& locale) {
    const Probes& probes = GeneratorProbes();
    // A day that occurs: the first dated record from the middle on.
    platform::Date day = platform::Date::FromSerial(0);
    for (std::size_t i = image.records.size() / 2; i < image.records.size(); ++i) {
        if (image.records[i].Datum) {
            day = *image.records[i].Datum;
            break;
        }
    }
    const std::string like = SqlQuote("%" + probes.searchText + "%");
    std::string noInitial;
    for (std::string_view letter : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
                                    "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "ä", "Ä", "ö", "Ö", "ü", "Ü"}) {
        // Builds one chain: Titel NOT LIKE 'a%' AND Titel NOT LIKE 'b%' and so on, so a title
        // passes only if it begins with none of the letters.
        noInitial +=
            (noInitial.empty() ? "Titel NOT LIKE " : " AND Titel NOT LIKE ") + SqlQuote(std::string(letter) + "%");
    }
    // SQLite folds only A-Z, so the umlauts' other case is named beside them.
    const std::string count = "SELECT count(*) FROM Register WHERE ";
    const std::string general = "Speziell = ''";
    const std::string category = "Speziell = " + SqlQuote(probes.category) + " COLLATE NOCASE";
    const std::string date = "Datum = " + std::to_string(day.Serial());
    return {
        {"General", filtering::GeneralFilter(), general, count + general},
        {"Category", filtering::CategoryFilter(probes.category), category, count + category},
        {"Date", filtering::DateFilter(locale.FormatDate(day)), date, count + date},
        {"TitleA", filtering::TitleInitialFilter("A"), "Titel LIKE 'A%' OR Titel LIKE 'Ä%' OR Titel LIKE 'ä%'", {}},
        {"TitleHash", filtering::TitleInitialFilter("#"), noInitial, {}},
        {"Keyword",
         filtering::KeywordFilter(probes.keyword),
         "Stichworte LIKE " + SqlQuote("%" + probes.keyword + "%"),
         {}},
        {"Search", filtering::SearchFilter(probes.searchText),
         "Titel LIKE " + like + " OR Stichworte LIKE " + like + " OR Beschreibung LIKE " + like,
         "SELECT count(*) FROM RegisterText WHERE RegisterText MATCH " + SqlQuote("\"" + probes.searchText + "\"")},
    };
}

SqliteChoiceLists QueryChoiceLists(SqlitePeer& peer) {
    // Datum counts days from 1970-01-01, so serial 1 becomes 86400 seconds and reads 02.01.1970.
    // Sorting by the number puts the newest first; the formatted text would sort by day of the
    // month.
    SqlitePeer::Statement dates(peer.Handle(),
                                "SELECT strftime('%d.%m.%Y', d * 86400, 'unixepoch') FROM "
                                "(SELECT DISTINCT Datum AS d FROM Register WHERE Datum IS NOT NULL) ORDER BY d DESC");
    // The comparison with '' drops NULL too. DISTINCT compares exactly, so spellings that differ
    // in case stay separate entries; NOCASE affects only the order.
    SqlitePeer::Statement categories(
        peer.Handle(), "SELECT DISTINCT Speziell FROM Register WHERE Speziell <> '' ORDER BY Speziell COLLATE NOCASE");
    SqlitePeer::Statement keywords(peer.Handle(),
                                   "SELECT DISTINCT Keyword FROM Keywords ORDER BY Keyword COLLATE NOCASE");
    return {dates.Texts(), categories.Texts(), keywords.Texts()};
}

}  // namespace bench

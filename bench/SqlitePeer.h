#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Record.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// The same register as an in-memory SQLite table, the yardstick for the filters and choice lists:
// table Register(ID, Speziell, Datum, Titel, Stichworte, Beschreibung) with Datum as days since
// 1970 and no index, and table Keywords(Keyword) with every non-empty piece of the keyword texts.
class SqlitePeer {
public:
    explicit SqlitePeer(const reg::RegisterImage& image);
    ~SqlitePeer();
    SqlitePeer(const SqlitePeer&) = delete;
    SqlitePeer& operator=(const SqlitePeer&) = delete;

    class Statement {
    public:
        Statement(sqlite3* db, const std::string& sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        // The first column of the single result row, for a count(*) query.
        std::int64_t Scalar();
        // The first column of every row as text (NULL as the empty text).
        std::vector<std::string> Texts();

    private:
        sqlite3_stmt* FStatement = nullptr;
    };

    // The stronger yardstick: indexes on the category (as written and case folded) and on the
    // date, and an FTS5 trigram index of the three texts the search looks in (table RegisterText,
    // rowid = the Register row's rowid). Built once, untimed.
    void AddIndexes();

    sqlite3* Handle() const { return FDb; }
    void Execute(const std::string& sql);

private:
    sqlite3* FDb = nullptr;
};

// One filter command's filter text and the SQL condition that lets the same records through.
struct FilterCase {
    std::string name;
    std::string filterText;
    std::string sqlWhere;
    // The query that counts the same records with AddIndexes' indexes; empty where no index
    // serves the filter.
    std::string sqlIndexedCount;
};

// The seven filters (the title filter both as a letter with umlaut and as "#") with values that
// occur in `image`.
std::vector<FilterCase> FilterCases(const reg::RegisterImage& image, const platform::LocaleServices& locale);

// The peer of the choice lists: three DISTINCT queries, read into vectors of texts.
struct SqliteChoiceLists {
    std::vector<std::string> dates, categories, keywords;
};
SqliteChoiceLists QueryChoiceLists(SqlitePeer& peer);

}  // namespace bench

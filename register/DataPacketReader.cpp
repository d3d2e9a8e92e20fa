#include "register/DataPacketReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/HashIndex.h"
#include "platform/ParallelChunks.h"
#include "register/DataPacket.h"
#include "register/DataPacketEncoding.h"
#include "register/DataPacketParse.h"
#include "register/DataPacketRows.h"

namespace reg {

namespace {

using namespace datapacket;

// Rows are read in pieces of at least this many bytes, one per core; a smaller file is read
// before threads could have started.
constexpr std::size_t kSmallestPiece = 512 * 1024;

// Whether the frame around ROWDATA's rows parses alone as it does with them: no comment, CDATA,
// processing instruction past the declaration or DOCTYPE, whose ends could lie among the rows,
// and no zero byte.
bool IsPlainFrame(std::string_view part) {
    return part.find("<!") == std::string_view::npos && part.find("<?", 1) == std::string_view::npos &&
           part.find('\0') == std::string_view::npos;
}

// The file with ROWDATA's rows cut out is parsed and checked as a whole file is; the rows are read
// in pieces on several cores, without a tree. Whatever this way does not know for sure, a fault
// included, is left to the whole parse, which alone words the errors.
std::optional<RegisterImage> ReadRowsInPieces(std::span<char> buffer, const std::string& fileName,
                                              const std::string& registerName, std::size_t smallestPiece) {
    constexpr std::string_view kOpen = "<ROWDATA>";
    constexpr std::string_view kClose = "</ROWDATA>";
    const std::string_view text(buffer.data(), buffer.size());
    const std::size_t open = text.find(kOpen);
    const std::size_t close = text.rfind(kClose);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + kOpen.size()) {
        return std::nullopt;
    }
    const std::string_view head = text.substr(0, open + kOpen.size());
    const std::string_view tail = text.substr(close);
    const std::string_view rows = text.substr(head.size(), close - head.size());
    const std::size_t pieceCount = std::min<std::size_t>(8, rows.size() / std::max<std::size_t>(smallestPiece, 1));
    if (pieceCount < 2 || !IsPlainFrame(head) || !IsPlainFrame(tail)) {
        return std::nullopt;
    }

    std::string frameText;
    frameText.reserve(head.size() + tail.size());
    frameText.append(head).append(tail);
    std::optional<long long> counter;
    try {
        PacketParse frame(platform::ByteBuffer(frameText), fileName, registerName);
        counter = frame.ReadFrame(open + 1);
    } catch (const RegisterError&) {
        return std::nullopt;
    }
    if (!counter) {
        return std::nullopt;
    }

    // Each piece but the first begins at a row; should the cut fall inside a value, the piece
    // before it fails.
    std::vector<std::size_t> starts{0};
    for (std::size_t piece = 1; piece < pieceCount; ++piece) {
        const std::size_t at = rows.find("<ROW", std::max(rows.size() * piece / pieceCount, starts.back() + 1));
        if (at == std::string_view::npos) {
            break;
        }
        starts.push_back(at);
    }
    starts.push_back(rows.size());
    const std::size_t pieces = starts.size() - 1;
    const auto piece = [&](std::size_t index) {
        return buffer.subspan(head.size() + starts[index], starts[index + 1] - starts[index]);
    };
    std::vector<std::optional<PlainRowsCheck>> checks(pieces);
    platform::ForEachChunk(pieces, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index) {
            const std::span<char> rows = piece(index);
            checks[index] = CheckPlainRows({rows.data(), rows.size()});
        }
    });
    std::size_t recordCount = 0;
    long long highestId = 0;
    std::vector<std::size_t> firstRecords;
    for (const std::optional<PlainRowsCheck>& check : checks) {
        if (!check) {
            return std::nullopt;
        }
        firstRecords.push_back(recordCount);
        recordCount += check->recordCount;
        highestId = std::max(highestId, check->highestId);
    }
    // A doubled ID is left to the whole parse, which names the line of its first use.
    std::vector<std::int32_t> ids;
    ids.reserve(recordCount);
    for (std::optional<PlainRowsCheck>& check : checks) {
        ids.insert(ids.end(), check->ids.begin(), check->ids.end());
        check.reset();
    }
    platform::HashIndex idIndex(ids.size());
    for (std::uint32_t index = 0; index < ids.size(); ++index) {
        const std::int32_t id = ids[index];
        const auto same = [&ids, id](std::uint32_t other) { return ids[other] == id; };
        if (idIndex.FindOrAdd(IdHash(id), same, [index] { return index; }) != index) {
            return std::nullopt;
        }
    }

    // Nothing can fail from here on: the rows may go as their records come.
    RegisterImage image;
    image.records.reserve(RoomForRecords(recordCount));
    image.records.resize(recordCount);
    const std::span<Record> records(image.records);
    platform::ForEachChunk(pieces, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index) {
            const std::size_t last = index + 1 < pieces ? firstRecords[index + 1] : recordCount;
            MakePlainRecords(piece(index), records.subspan(firstRecords[index], last - firstRecords[index]));
        }
    });
    image.autoIncValue = static_cast<std::int32_t>(std::max(highestId + 1, *counter));
    return image;
}

}  // namespace

namespace datapacket {

RegisterImage ReadWhole(platform::ByteBuffer bytes, const std::string& fileName, const std::string& registerName) {
    PacketParse parse(std::move(bytes), fileName, registerName);
    parse.TakeText();
    return parse.Read();
}

std::optional<RegisterImage> ReadInPieces(platform::ByteBuffer bytes, const std::string& fileName,
                                          const std::string& registerName, std::size_t smallestPiece) {
    if (bytes.Size() == 0) {
        return std::nullopt;
    }
    PacketParse parse(std::move(bytes), fileName, registerName);
    return ReadRowsInPieces(parse.TakeText(), fileName, registerName, smallestPiece);
}

}  // namespace datapacket

void CheckRegisterStart(std::string_view firstBytes, const std::string& fileName) {
    if (!MayBeginWithMarkup(firstBytes)) {
        throw NotARegisterError(fileName, std::string(kNotXml));
    }
}

RegisterImage ReadDataPacket(std::string_view bytes, const std::string& fileName, const std::string& registerName) {
    return ReadDataPacket(platform::ByteBuffer(bytes), fileName, registerName);
}

RegisterImage ReadDataPacket(platform::ByteBuffer bytes, const std::string& fileName, const std::string& registerName) {
    PacketParse parse(std::move(bytes), fileName, registerName);
    if (std::optional<RegisterImage> image =
            ReadRowsInPieces(parse.TakeText(), fileName, registerName, kSmallestPiece)) {
        return std::move(*image);
    }
    return parse.Read();
}

}  // namespace reg

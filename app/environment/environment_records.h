// The environment file's bytes: turning an Environment into the stored
// form and back, with no file system involved, so that the loader can be
// fed any bytes at all (tests, the fuzz target).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/environment/environment_model.h"

namespace tess::app::envfile {

// "Tessary for Windows Version 1.00" and the DOS end-of-file byte.
inline constexpr char kSignature[] = "Tessary for Windows Version 1.00\x1A";
inline constexpr size_t kSignatureSize = sizeof kSignature - 1;  // 33
// The format version this program writes; a file with other words keeps
// its database entries in the older 777-byte layout.
inline constexpr uint16_t kVersionFirst = 0;
inline constexpr uint16_t kVersionSecond = 2;

inline constexpr size_t kDatabaseEntrySize = 847;
inline constexpr size_t kOldDatabaseEntrySize = 777;
inline constexpr size_t kIndexEntrySize = 320;
inline constexpr size_t kRelationEntrySize = 293;
inline constexpr size_t kColumnEntrySize = 19;
inline constexpr size_t kDialogChainEntrySize = 38;
inline constexpr size_t kDialogRecordSize = 127;
inline constexpr size_t kControlRecordSize = 92;
inline constexpr size_t kFunctionRecordSize = 56;
inline constexpr size_t kFontSpecSize = 56;
inline constexpr size_t kHeadlineSize = 101;
inline constexpr size_t kTotalDefinitionSize = 322;
inline constexpr size_t kTotalGroupSize = 232;
inline constexpr size_t kTotalExpressionSize = 177;
inline constexpr size_t kReportDefinitionSize = 260;
inline constexpr size_t kReportGroupSize = 166;
inline constexpr size_t kReportExpressionSize = 120;

// Where the loader's bytes come from: pull fills at most n bytes and
// returns how many it gave (0 at the end, negative on a read error); size
// is how many bytes the source holds, so that no count in a damaged file
// can make the loader allocate more than the file could fill.
struct ByteSource {
    std::function<long(uint8_t *buf, size_t n)> pull;
    uint64_t size = 0;
};

enum class DecodeResult {
    kOk,
    kBadSignature,  // too short for the signature, or another signature
    kCorrupt,       // the signature matched but the file ends too early
};

// Reads a whole environment file into out (which is replaced only on
// kOk).  Compiled slots, font objects, browse windows and snapshots come
// back empty.
DecodeResult decode_environment(const ByteSource &source, Environment &out);
DecodeResult decode_environment(const uint8_t *data, size_t size, Environment &out);

// Appends the file's bytes for env to out.  False, with out unchanged,
// when env does not fit the format: more than 65535 records in a list,
// more than 255 controls in a dialog, or a text longer than 65535 bytes.
bool encode_environment(const Environment &env, std::vector<uint8_t> &out);

// The stored image of single records, for tests that check a layout byte
// by byte.
std::vector<uint8_t> encode_record(const DatabaseEntry &r);
std::vector<uint8_t> encode_record(const IndexEntry &r);
std::vector<uint8_t> encode_record(const RelationEntry &r);
std::vector<uint8_t> encode_record(const ColumnEntry &r);
std::vector<uint8_t> encode_record(const DialogChainEntry &r);
std::vector<uint8_t> encode_record(const DialogRecord &r);
std::vector<uint8_t> encode_record(const ControlRecord &r);
std::vector<uint8_t> encode_record(const FunctionRecord &r);
std::vector<uint8_t> encode_record(const TotalDefinition &r);
std::vector<uint8_t> encode_record(const TotalGroup &r);
std::vector<uint8_t> encode_record(const TotalExpression &r);
std::vector<uint8_t> encode_record(const Headline &r);
std::vector<uint8_t> encode_record(const ReportDefinition &r);
std::vector<uint8_t> encode_record(const ReportGroup &r);
std::vector<uint8_t> encode_record(const ReportExpression &r);

}  // namespace tess::app::envfile

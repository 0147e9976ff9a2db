#include "viewing/xls_writer.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "history/history_file.h"

// The compound file's sink: libgsf writes the container through it into the temporary file of a
// FileReplacement, at the offsets it asks for (it goes back to the start to fill in the header last).
namespace {

struct SinkTarget {
  ostrevia::HistoryStream* stream = nullptr;
  std::string error;  // the first write that failed, with the system's reason
};

struct XlsSink {
  GsfOutput output;
  SinkTarget* target;
};

struct XlsSinkClass {
  GsfOutputClass output_class;
};

G_DEFINE_TYPE(XlsSink, xls_sink, GSF_OUTPUT_TYPE)

gboolean xls_sink_write(GsfOutput* output, size_t n, const guint8* data) {
  SinkTarget* target = reinterpret_cast<XlsSink*>(output)->target;
  std::string why;
  if (!target->error.empty()) return FALSE;
  if (target->stream->WriteAt(static_cast<uint64_t>(output->cur_offset), data, n, &why)) return TRUE;
  target->error = why;
  return gsf_output_set_error(output, 0, "%s", why.c_str());
}

// Every write goes to the offset the base class keeps; there is nothing to move.
gboolean xls_sink_seek(GsfOutput*, gsf_off_t, GSeekType) { return TRUE; }
// The FileReplacement flushes and closes the file.
gboolean xls_sink_close(GsfOutput*) { return TRUE; }

void xls_sink_init(XlsSink* sink) { sink->target = nullptr; }

void xls_sink_class_init(XlsSinkClass* klass) {
  GsfOutputClass* output_class = &klass->output_class;
  output_class->Write = xls_sink_write;
  output_class->Seek = xls_sink_seek;
  output_class->Close = xls_sink_close;
}

}  // namespace

namespace ostrevia {
namespace {

// BIFF8 record types.
enum : uint16_t {
  kBof = 0x0809,
  kEof = 0x000A,
  kCodePage = 0x0042,
  kWindow1 = 0x003D,
  kDateMode = 0x0022,
  kPrecision = 0x000E,
  kFont = 0x0031,
  kXf = 0x00E0,
  kStyle = 0x0293,
  kBoundSheet = 0x0085,
  kSst = 0x00FC,
  kContinue = 0x003C,
  kExtSst = 0x00FF,
  kIndex = 0x020B,
  kCalcMode = 0x000D,
  kCalcCount = 0x000C,
  kRefMode = 0x000F,
  kIteration = 0x0011,
  kDelta = 0x0010,
  kSaveRecalc = 0x005F,
  kPrintHeaders = 0x002A,
  kPrintGridLines = 0x002B,
  kGridSet = 0x0082,
  kGuts = 0x0080,
  kDefaultRowHeight = 0x0225,
  kWsBool = 0x0081,
  kDefColWidth = 0x0055,
  kColInfo = 0x007D,
  kDimensions = 0x0200,
  kRow = 0x0208,
  kLabelSst = 0x00FD,
  kDbCell = 0x00D7,
  kWindow2 = 0x023E,
};

constexpr size_t kRecordLimit = 8224;  // the most data bytes one record holds; CONTINUE records carry the rest
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr size_t kMaxCellChars = 32767;
constexpr int kRowsPerBlock = 32;
constexpr uint16_t kCellXf = 15;     // the one cell format: the first after the 15 style formats
constexpr uint16_t kRowHeight = 255;  // twips: the default height of a row of Arial 10
constexpr uint32_t kNoString = 0xFFFFFFFFu;

// Record sizes with their 4-byte headers, for the layout of a sheet worked out before it is written.
constexpr size_t kRowBytes = 4 + 16;
constexpr size_t kLabelSstBytes = 4 + 10;

class Bytes {
 public:
  std::vector<uint8_t> data;

  size_t Size() const { return data.size(); }
  void U8(uint32_t v) { data.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void Put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data.insert(data.end(), b, b + n);
  }
  void Patch16(size_t at, uint32_t v) {
    data[at] = static_cast<uint8_t>(v);
    data[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Patch32(size_t at, uint32_t v) {
    Patch16(at, v);
    Patch16(at + 2, v >> 16);
  }
  // A record's header; End fills in its length.
  size_t Begin(uint16_t type) {
    const size_t at = Size();
    U16(type);
    U16(0);
    return at;
  }
  void End(size_t at) { Patch16(at + 2, static_cast<uint32_t>(Size() - at - 4)); }
  void Record16(uint16_t type, uint16_t value) {
    U16(type);
    U16(2);
    U16(value);
  }
};

// ---- text

// UTF-8 to UTF-16; a byte that starts no valid sequence stands for U+FFFD.
void AppendUtf16(std::string_view text, std::u16string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned c = s[i];
    uint32_t code = 0xFFFD;
    size_t length = 1;
    if (c < 0x80) {
      code = c;
    } else {
      const size_t more = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
      if (more > 0 && i + more < n) {
        uint32_t value = c & (0x3F >> more);
        bool ok = true;
        for (size_t k = 1; ok && k <= more; ++k) {
          if ((s[i + k] & 0xC0) != 0x80) ok = false;
          else value = (value << 6) | (s[i + k] & 0x3F);
        }
        const uint32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (ok && value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
          code = value;
          length = more + 1;
        }
      }
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool FitsLatin1(const std::u16string& text) {
  for (const char16_t c : text)
    if (c > 0xFF) return false;
  return true;
}

// Sheet names compare as the spreadsheet programs compare them: without regard to the case of the
// Latin, Greek and Cyrillic letters.
std::u16string Folded(const std::u16string& text) {
  std::u16string out = text;
  for (char16_t& c : out) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
        (c >= 0x410 && c <= 0x42F))
      c = static_cast<char16_t>(c + 0x20);
    else if (c >= 0x400 && c <= 0x40F)
      c = static_cast<char16_t>(c + 0x50);
  }
  return out;
}

// The first n code units of text, never half of a surrogate pair.
std::u16string Cut(const std::u16string& text, size_t n) {
  if (text.size() <= n) return text;
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
  return text.substr(0, n);
}

std::string ColumnLetters(int column) {
  std::string letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters;
}

std::string CellName(int row, int column) { return ColumnLetters(column) + std::to_string(row + 1); }

// ---- planning: the shared strings and the layout of every sheet, before anything is written

struct RowSpan {
  int first = -1, last = -1, count = 0;  // the row's first and last non-empty column, and how many there are
};

struct SheetPlan {
  std::vector<uint32_t> strings;  // per cell, its entry in the shared string table or kNoString
  std::vector<RowSpan> rows;
  int firstRow = -1, lastRow = -1, firstColumn = -1, lastColumn = -1;
  size_t blocks = 0;  // row blocks holding at least one cell
  size_t bytes = 0;   // the size of the sheet's substream
};

struct StringTable {
  std::unordered_map<std::string_view, uint32_t> index;
  std::vector<std::string_view> texts;
  uint32_t references = 0;
};

// The records of a sheet ahead of its rows: everything from BOF to DIMENSIONS. Written into out at
// stream position base + out.Size(); indexAt receives where INDEX's DBCELL positions go.
void WriteSheetHead(const WorkbookSheet& sheet, const SheetPlan& plan, uint64_t base, Bytes& out, size_t* indexAt) {
  size_t r = out.Begin(kBof);
  out.U16(0x0600);  // BIFF8
  out.U16(0x0010);  // a worksheet
  out.U16(0x0DBB);
  out.U16(0x07CC);
  out.U32(0);
  out.U32(0x00000006);
  out.End(r);

  const size_t index = out.Begin(kIndex);
  out.U32(0);
  out.U32(plan.firstRow < 0 ? 0 : static_cast<uint32_t>(plan.firstRow));
  out.U32(plan.firstRow < 0 ? 0 : static_cast<uint32_t>(plan.lastRow + 1));
  const size_t defColWidthField = out.Size();
  out.U32(0);  // the position of DEFCOLWIDTH, filled in below
  if (indexAt) *indexAt = out.Size();
  for (size_t b = 0; b < plan.blocks; ++b) out.U32(0);
  out.End(index);

  out.Record16(kCalcMode, 1);
  out.Record16(kCalcCount, 100);
  out.Record16(kRefMode, 1);
  out.Record16(kIteration, 0);
  r = out.Begin(kDelta);
  out.F64(0.001);
  out.End(r);
  out.Record16(kSaveRecalc, 1);
  out.Record16(kPrintHeaders, 0);
  out.Record16(kPrintGridLines, 0);
  out.Record16(kGridSet, 1);
  r = out.Begin(kGuts);
  out.U32(0);
  out.U32(0);
  out.End(r);
  r = out.Begin(kDefaultRowHeight);
  out.U16(0);
  out.U16(kRowHeight);
  out.End(r);
  out.Record16(kWsBool, 0x04C1);

  out.Patch32(defColWidthField, static_cast<uint32_t>(base + out.Size()));
  out.Record16(kDefColWidth, 8);
  const int widths = std::min(sheet.ColumnCount, static_cast<int>(sheet.ColumnWidths.size()));
  for (int c = 0; c < widths; ++c) {
    const int pixels = sheet.ColumnWidths[static_cast<size_t>(c)];
    int units = XlsColumnWidth(pixels);
    if (pixels > 0 && !sheet.FileColumnWidths.empty()) {
      units = c < static_cast<int>(sheet.FileColumnWidths.size())
                  ? std::clamp(sheet.FileColumnWidths[static_cast<size_t>(c)], 0, 255 * 256)
                  : 0;
      if (units == 0) continue;  // the default width
    }
    r = out.Begin(kColInfo);
    out.U16(static_cast<uint32_t>(c));
    out.U16(static_cast<uint32_t>(c));
    out.U16(pixels <= 0 ? 0 : static_cast<uint32_t>(units));
    out.U16(kCellXf);
    out.U16(pixels <= 0 ? 0x0001 : 0x0000);  // hidden
    out.U16(0);
    out.End(r);
  }

  r = out.Begin(kDimensions);
  const bool empty = plan.firstRow < 0;
  out.U32(empty ? 0 : static_cast<uint32_t>(plan.firstRow));
  out.U32(empty ? 0 : static_cast<uint32_t>(plan.lastRow + 1));
  out.U16(empty ? 0 : static_cast<uint32_t>(plan.firstColumn));
  out.U16(empty ? 0 : static_cast<uint32_t>(plan.lastColumn + 1));
  out.U16(0);
  out.End(r);
}

void WriteSheetTail(bool first, Bytes& out) {
  const size_t r = out.Begin(kWindow2);
  // Grid lines, headings, zeros, default grid colour, outline symbols; the first sheet is the one shown.
  out.U16(first ? 0x06B6 : 0x00B6);
  out.U16(0);
  out.U16(0);
  out.U16(0x0040);
  out.U16(0);
  out.U16(0);
  out.U16(0);
  out.U32(0);
  out.End(r);
  out.U16(kEof);
  out.U16(0);
}

size_t RecordBytesOf(const WorkbookSheet& sheet, const SheetPlan& plan, bool first) {
  Bytes scratch;
  WriteSheetHead(sheet, plan, 0, scratch, nullptr);
  WriteSheetTail(first, scratch);
  size_t bytes = scratch.Size();
  for (size_t top = 0; top < plan.rows.size(); top += kRowsPerBlock) {
    size_t rows = 0, cells = 0;
    for (size_t row = top; row < std::min(plan.rows.size(), top + kRowsPerBlock); ++row) {
      if (plan.rows[row].count == 0) continue;
      ++rows;
      cells += static_cast<size_t>(plan.rows[row].count);
    }
    if (rows > 0) bytes += rows * kRowBytes + cells * kLabelSstBytes + 4 + 4 + 2 * rows;
  }
  return bytes;
}

bool PlanSheet(const WorkbookSheet& sheet, const std::string& name, StringTable& table, SheetPlan& plan,
               std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "A planilha \"" + name + "\" não cabe em um arquivo XLS: " + why;
    return false;
  };
  if (sheet.RowCount < 0 || sheet.ColumnCount < 0 ||
      sheet.Cells.size() != static_cast<size_t>(sheet.RowCount) * static_cast<size_t>(sheet.ColumnCount))
    return fail("as células não correspondem às " + std::to_string(sheet.RowCount) + " linhas e " +
                std::to_string(sheet.ColumnCount) + " colunas");
  if (sheet.RowCount > kMaxRows) return fail("tem mais de " + std::to_string(kMaxRows) + " linhas");
  if (sheet.ColumnCount > kMaxColumns) return fail("tem mais de " + std::to_string(kMaxColumns) + " colunas");
  plan.strings.assign(sheet.Cells.size(), kNoString);
  plan.rows.assign(static_cast<size_t>(sheet.RowCount), RowSpan());
  std::u16string scratch;
  size_t at = 0;
  for (int row = 0; row < sheet.RowCount; ++row) {
    RowSpan& span = plan.rows[static_cast<size_t>(row)];
    for (int column = 0; column < sheet.ColumnCount; ++column, ++at) {
      const std::string& text = sheet.Cells[at];
      if (text.empty()) continue;
      auto [entry, added] = table.index.try_emplace(std::string_view(text), static_cast<uint32_t>(table.texts.size()));
      if (added) {
        if (text.size() > kMaxCellChars) {
          scratch.clear();
          AppendUtf16(text, scratch);
          if (scratch.size() > kMaxCellChars) {
            table.index.erase(entry);
            return fail("a célula " + CellName(row, column) + " tem mais de " + std::to_string(kMaxCellChars) +
                        " caracteres");
          }
        }
        table.texts.push_back(entry->first);
      }
      plan.strings[at] = entry->second;
      ++table.references;
      if (span.count++ == 0) span.first = column;
      span.last = column;
    }
    if (span.count == 0) continue;
    if (plan.firstRow < 0) plan.firstRow = row;
    plan.lastRow = row;
    plan.firstColumn = plan.firstColumn < 0 ? span.first : std::min(plan.firstColumn, span.first);
    plan.lastColumn = std::max(plan.lastColumn, span.last);
  }
  for (size_t top = 0; top < plan.rows.size(); top += kRowsPerBlock) {
    for (size_t row = top; row < std::min(plan.rows.size(), top + kRowsPerBlock); ++row) {
      if (plan.rows[row].count > 0) {
        ++plan.blocks;
        break;
      }
    }
  }
  return true;
}

// The sheet's substream, which starts at stream position base.
void WriteSheet(const WorkbookSheet& sheet, const SheetPlan& plan, bool first, uint64_t base, Bytes& out) {
  out.data.clear();
  out.data.reserve(plan.bytes);
  size_t indexAt = 0;
  WriteSheetHead(sheet, plan, base, out, &indexAt);
  std::vector<size_t> cellStarts;
  size_t block = 0;
  for (size_t top = 0; top < plan.rows.size(); top += kRowsPerBlock) {
    const size_t end = std::min(plan.rows.size(), top + kRowsPerBlock);
    const size_t firstRowAt = out.Size();
    for (size_t row = top; row < end; ++row) {
      const RowSpan& span = plan.rows[row];
      if (span.count == 0) continue;
      const size_t r = out.Begin(kRow);
      out.U16(static_cast<uint32_t>(row));
      out.U16(static_cast<uint32_t>(span.first));
      out.U16(static_cast<uint32_t>(span.last + 1));
      out.U16(kRowHeight);
      out.U16(0);
      out.U16(0);
      out.U32(0x00000100);
      out.End(r);
    }
    if (out.Size() == firstRowAt) continue;
    cellStarts.clear();
    for (size_t row = top; row < end; ++row) {
      const RowSpan& span = plan.rows[row];
      if (span.count == 0) continue;
      cellStarts.push_back(out.Size());
      const uint32_t* strings = plan.strings.data() + row * static_cast<size_t>(sheet.ColumnCount);
      for (int column = span.first; column <= span.last; ++column) {
        const uint32_t entry = strings[column];
        if (entry == kNoString) continue;
        const uint8_t cell[kLabelSstBytes] = {
            kLabelSst & 0xFF, kLabelSst >> 8, 10, 0,
            static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8),
            static_cast<uint8_t>(column), static_cast<uint8_t>(column >> 8),
            kCellXf & 0xFF, kCellXf >> 8,
            static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8),
            static_cast<uint8_t>(entry >> 16), static_cast<uint8_t>(entry >> 24)};
        out.Put(cell, sizeof cell);
      }
    }
    // DBCELL: back to the block's first ROW, then from the second ROW record to the first row's cells
    // and from each row's cells to the next row's.
    const size_t dbcellAt = out.Size();
    const size_t r = out.Begin(kDbCell);
    out.U32(static_cast<uint32_t>(dbcellAt - firstRowAt));
    size_t previous = firstRowAt + kRowBytes;
    for (const size_t start : cellStarts) {
      out.U16(static_cast<uint32_t>(start - previous));
      previous = start;
    }
    out.End(r);
    out.Patch32(indexAt + 4 * block++, static_cast<uint32_t>(base + dbcellAt));
  }
  WriteSheetTail(first, out);
}

// ---- the workbook globals

void PutShortName(Bytes& out, const std::u16string& name) {
  out.U8(static_cast<uint32_t>(name.size()));
  if (FitsLatin1(name)) {
    out.U8(0);
    for (const char16_t c : name) out.U8(c);
  } else {
    out.U8(1);
    for (const char16_t c : name) out.U16(c);
  }
}

// The shared string table, split into CONTINUE records at the record limit, and its EXTSST index.
// base is the stream position of out's start.
void WriteStringTable(const StringTable& table, uint64_t base, Bytes& out) {
  const uint32_t unique = static_cast<uint32_t>(table.texts.size());
  const uint32_t perBucket = std::max<uint32_t>(8, (unique + 127) / 128);
  struct Bucket {
    uint32_t position;
    uint16_t inRecord;
  };
  std::vector<Bucket> buckets;

  size_t record = out.Begin(kSst);
  out.U32(table.references);
  out.U32(unique);
  auto room = [&] { return kRecordLimit - (out.Size() - record - 4); };
  auto next = [&] {
    out.End(record);
    record = out.Begin(kContinue);
  };
  std::u16string wide;
  for (uint32_t i = 0; i < unique; ++i) {
    const std::string_view text = table.texts[i];
    const bool ascii = IsAscii(text);
    wide.clear();
    if (!ascii) AppendUtf16(text, wide);
    const bool narrow = ascii || FitsLatin1(wide);
    const size_t chars = ascii ? text.size() : wide.size();
    const size_t unit = narrow ? 1 : 2;
    // A string's count and flags never stand apart from its first character.
    if (room() < 3 + unit) next();
    if (i % perBucket == 0)
      buckets.push_back({static_cast<uint32_t>(base + out.Size()), static_cast<uint16_t>(out.Size() - record)});
    out.U16(static_cast<uint32_t>(chars));
    out.U8(narrow ? 0 : 1);
    size_t done = 0;
    while (done < chars) {
      size_t n = std::min(chars - done, room() / unit);
      if (n == 0) {
        next();
        out.U8(narrow ? 0 : 1);  // a string carried on into a CONTINUE record restates its flags
        continue;
      }
      if (ascii) {
        out.Put(text.data() + done, n);
      } else {
        for (size_t k = done; k < done + n; ++k) {
          if (narrow) out.U8(wide[k]);
          else out.U16(wide[k]);
        }
      }
      done += n;
    }
  }
  out.End(record);

  record = out.Begin(kExtSst);
  out.U16(perBucket);
  for (const Bucket& bucket : buckets) {
    out.U32(bucket.position);
    out.U16(bucket.inRecord);
    out.U16(0);
  }
  out.End(record);
}

// The workbook globals; boundSheetAt receives where each BOUNDSHEET's stream position goes.
void WriteGlobals(const std::vector<std::u16string>& names, const StringTable& table, Bytes& out,
                  std::vector<size_t>& boundSheetAt) {
  size_t r = out.Begin(kBof);
  out.U16(0x0600);
  out.U16(0x0005);  // the workbook globals
  out.U16(0x0DBB);
  out.U16(0x07CC);
  out.U32(0);
  out.U32(0x00000006);
  out.End(r);
  out.Record16(kCodePage, 1200);  // texts in Unicode

  r = out.Begin(kWindow1);
  out.U16(0);
  out.U16(0);
  out.U16(0x4000);
  out.U16(0x2000);
  out.U16(0x0038);  // scroll bars and sheet tabs shown
  out.U16(0);       // the first sheet is the active one
  out.U16(0);
  out.U16(1);
  out.U16(600);
  out.End(r);
  out.Record16(kDateMode, 0);
  out.Record16(kPrecision, 1);

  // Fonts 0, 1, 2, 3 and 5 (the numbering skips 4), as Excel itself writes them: Arial 10 for everything.
  for (int f = 0; f < 5; ++f) {
    r = out.Begin(kFont);
    out.U16(200);     // twips
    out.U16(0);
    out.U16(0x7FFF);  // automatic colour
    out.U16(400);     // normal weight
    out.U16(0);
    out.U8(0);
    out.U8(0);
    out.U8(0);
    out.U8(0);
    PutShortName(out, u"Arial");
    out.End(r);
  }
  // Fifteen style formats, then the one cell format every cell uses: general, bottom aligned.
  for (int x = 0; x <= kCellXf; ++x) {
    const bool style = x < kCellXf;
    r = out.Begin(kXf);
    out.U16(0);
    out.U16(0);
    out.U16(style ? 0xFFF5 : 0x0001);
    out.U8(0x20);
    out.U8(0);
    out.U8(0);
    out.U8(0);
    out.U32(0);
    out.U32(0);
    out.U16(0x20C0);
    out.End(r);
  }
  r = out.Begin(kStyle);
  out.U16(0x8000);  // built in, on style format 0
  out.U8(0);        // "Normal"
  out.U8(0xFF);
  out.End(r);

  boundSheetAt.clear();
  for (const std::u16string& name : names) {
    r = out.Begin(kBoundSheet);
    boundSheetAt.push_back(out.Size());
    out.U32(0);
    out.U8(0);  // visible
    out.U8(0);  // a worksheet
    PutShortName(out, name);
    out.End(r);
  }
  WriteStringTable(table, 0, out);
  out.U16(kEof);
  out.U16(0);
}

std::vector<std::u16string> SheetNames16(const Workbook& workbook) {
  std::vector<std::u16string> names;
  std::unordered_set<std::u16string> taken{u"history"};  // spreadsheet programs keep this name for themselves
  for (size_t i = 0; i < workbook.Sheets.size(); ++i) {
    std::u16string name;
    AppendUtf16(workbook.Sheets[i].Name, name);
    for (char16_t& c : name)
      if (std::u16string_view(u"[]:*?/\\").find(c) != std::u16string_view::npos) c = u'_';
    name = Cut(name, 31);
    const size_t lead = name.find_first_not_of(u'\'');
    name = lead == std::u16string::npos ? std::u16string() : name.substr(lead, name.find_last_not_of(u'\'') - lead + 1);
    if (name.empty()) {
      const std::string fallback = "Planilha" + std::to_string(i + 1);
      name.assign(fallback.begin(), fallback.end());
    }
    std::u16string candidate = name;
    for (int n = 2; taken.count(Folded(candidate)); ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      candidate = Cut(name, 31 - suffix.size()) + std::u16string(suffix.begin(), suffix.end());
    }
    taken.insert(Folded(candidate));
    names.push_back(candidate);
  }
  return names;
}

// Writes the whole workbook stream into the compound file on out; false with a message naming path.
bool WriteCompoundFile(const std::string& path, const std::vector<std::u16string>& names, const Workbook& workbook,
                       const std::vector<SheetPlan>& plans, const StringTable& table, HistoryStream& stream,
                       std::string* error) {
  static std::once_flag ready;
  std::call_once(ready, [] { gsf_init(); });

  Bytes globals;
  std::vector<size_t> boundSheetAt;
  WriteGlobals(names, table, globals, boundSheetAt);
  uint64_t position = globals.Size();
  for (size_t s = 0; s < plans.size(); ++s) {
    globals.Patch32(boundSheetAt[s], static_cast<uint32_t>(position));
    position += plans[s].bytes;
  }
  if (position > 0x7FFFFFFFu) {
    if (error) *error = "A pasta de trabalho passa do tamanho que um arquivo XLS comporta: \"" + path + "\"";
    return false;
  }

  SinkTarget target;
  target.stream = &stream;
  auto* sink = static_cast<XlsSink*>(g_object_new(xls_sink_get_type(), nullptr));
  sink->target = &target;
  GsfOutput* sinkOutput = &sink->output;
  GsfOutfile* ole = gsf_outfile_msole_new(sinkOutput);
  // The class of an Excel 97 workbook, which file managers go by.
  static const guint8 kWorkbookClass[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  if (ole) gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole), kWorkbookClass);
  GsfOutput* workbookStream = ole ? gsf_outfile_new_child(ole, "Workbook", FALSE) : nullptr;
  bool ok = workbookStream != nullptr;
  std::string internal;
  if (ok) ok = gsf_output_write(workbookStream, globals.Size(), globals.data.data());
  Bytes sheetBytes;
  uint64_t base = globals.Size();
  for (size_t s = 0; ok && s < plans.size(); ++s) {
    WriteSheet(workbook.Sheets[s], plans[s], s == 0, base, sheetBytes);
    if (sheetBytes.Size() != plans[s].bytes) {
      internal = "a planilha \"" + ToUtf8(names[s]) + "\" saiu com outro tamanho que o previsto";
      ok = false;
      break;
    }
    ok = gsf_output_write(workbookStream, sheetBytes.Size(), sheetBytes.data.data());
    base += sheetBytes.Size();
  }
  if (workbookStream) {
    if (!gsf_output_is_closed(workbookStream)) ok = gsf_output_close(workbookStream) && ok;
    g_object_unref(workbookStream);
  }
  if (ole) {
    if (!gsf_output_is_closed(GSF_OUTPUT(ole))) ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
  }
  if (!gsf_output_is_closed(sinkOutput)) gsf_output_close(sinkOutput);
  g_object_unref(sinkOutput);
  if (ok && target.error.empty()) return true;
  if (error) {
    if (!target.error.empty()) *error = target.error;
    else *error = "Não foi possível gravar o arquivo \"" + path + "\": " + (internal.empty() ? "erro do contêiner OLE2" : internal);
  }
  return false;
}

}  // namespace

int XlsColumnWidth(int pixels) {
  if (pixels <= 0) return 0;
  return static_cast<int>(std::min<int64_t>((static_cast<int64_t>(pixels) * 256 + 3) / 7, 255 * 256));
}

int XlsColumnPixels(int width) { return width <= 0 ? 0 : (width * 7 + 128) / 256; }

std::vector<std::string> XlsSheetNames(const Workbook& workbook) {
  std::vector<std::string> names;
  for (const std::u16string& name : SheetNames16(workbook)) names.push_back(ToUtf8(name));
  return names;
}

bool WriteXlsWorkbook(const std::string& path, const Workbook& workbook, std::string* error) {
  // Spreadsheet programs open no workbook without a sheet.
  if (workbook.Sheets.empty()) {
    if (error) *error = "Não há planilha para gravar em \"" + path + "\"";
    return false;
  }
  const std::vector<std::u16string> names = SheetNames16(workbook);
  StringTable table;
  std::vector<SheetPlan> plans(workbook.Sheets.size());
  for (size_t s = 0; s < workbook.Sheets.size(); ++s) {
    if (!PlanSheet(workbook.Sheets[s], ToUtf8(names[s]), table, plans[s], error)) return false;
    plans[s].bytes = RecordBytesOf(workbook.Sheets[s], plans[s], s == 0);
  }
  FileReplacement replacement;
  if (!replacement.Begin(path, error)) return false;
  if (!WriteCompoundFile(path, names, workbook, plans, table, replacement.Stream(), error)) return false;
  return replacement.Commit(error);
}

namespace {

// The start of the last n characters of text (UTF-8), or 0 when it has fewer.
size_t LastCharacters(const std::string& text, size_t n) {
  size_t at = text.size();
  while (n > 0 && at > 0) {
    --at;
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) --n;
  }
  return at;
}

}  // namespace

std::string ProposedXlsName(const std::string& caption) {
  if (caption.find(".hst") != std::string::npos) return caption.substr(0, LastCharacters(caption, 4)) + ".xls";
  return caption + ".xls";
}

std::string ChosenXlsName(const std::string& chosen) {
  return chosen.find(".xls") != std::string::npos ? chosen : chosen + ".xls";
}

}  // namespace ostrevia

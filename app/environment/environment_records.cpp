// The environment file (.TPR).
//
// All numbers are 16-bit little-endian.  A text is a 16-bit length and
// that many bytes, no terminator.  An optional text follows only when its
// text word in the record just written is non-zero (an empty text still
// has a non-zero word and a length of 0); a mandatory text is always
// there, and length 0 means none.  Every count is followed by its records
// and then by what those records announce, record after record.
//
//   signature        33 bytes  "Tessary for Windows Version 1.00" 0x1A
//   version          2 words   0, 2
//   home directory   128 bytes
//   dialogs          count, count x 127; per dialog: texts 111 115 119 123,
//                    then (count at byte 108) x 92 controls; per control:
//                    texts 16 20 90
//   totals           count, count x 322; per total: texts 64 101 105 109
//                    197 199; groups (181) x 232 with texts 48 52 56 60 66
//                    80 88 124 146 152; expressions (187) x 177 with texts
//                    15 17 23 33 72 76 80 101; headlines (193) x 101 with
//                    text 0
//   preface          mandatory text
//   wrap-up          mandatory text
//   databases        count, count x 847 (x 777 when the version differs);
//                    per entry: indexes (165, when 167 is non-zero) x 320;
//                    relations (169, when 171) x 293; text 177; columns
//                    (173, when 175) x 19 with texts 0 2; chain (761, when
//                    759) x 38 with text 32; texts 777 779 781
//   reports          count, count x 260; per report: texts 64 101 105 109
//                    129 131 230; groups (113) x 166 with texts 58 62 66;
//                    expressions (119) x 120 with texts 15 19 28;
//                    headlines (125) x 101 with text 0
//   functions        count, count x 56; per function: text 34
//
// A file may end right after the databases: it was written before reports
// and functions existed, and has none.  Any other early end means the file
// is damaged, and it is refused as a whole rather than loaded in part: a
// half-loaded environment saved again would lose the rest for good.
//
// The records' handle fields carry no meaning in the file: this writer
// puts 1 into a text word or block handle that has content and 0 into
// every compiled slot, font object, browse window and snapshot, and the
// reader looks only at whether a word is zero.  Each record's layout is written once, below, as a list of fields
// at their offsets; the same list both writes and reads the record.

#include "app/environment/environment_records.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/byte_order.h"

namespace platform = tess::platform;

namespace tess::app::envfile {
namespace {

// These are limits of the file format, not tuning values: the home directory is a fixed 128-byte
// field, list counts and text lengths are 16-bit words (at most 65535), and a dialog's control
// count is a single byte (at most 255). The maxima are taken from the widths of the stored fields,
// so raising one would mean widening that field in the file.
constexpr size_t kHomeSize = 128;
constexpr uint64_t kMaxCount = std::numeric_limits<uint16_t>::max();
constexpr size_t kMaxControls = std::numeric_limits<uint8_t>::max();
constexpr size_t kMaxText = std::numeric_limits<uint16_t>::max();

// ----- field access within a record image ----------------------------

// Writes fields into a zero-filled record image.
struct Put {
    // Start of the image. Nothing here checks a bound, so the caller must provide the whole record
    // size for the type being laid out.
    uint8_t *b;

    // The width in the file follows the type of the member: a char or uint8_t takes one byte, an
    // int16_t two, an int32_t four. Changing a member's type in the model therefore changes the
    // stored layout and would overlap the next offset. The cast to unsigned keeps the bit pattern,
    // so a highlighted_row of -1 is stored as FF FF and comes back as -1.
    template <typename T>
    void num(size_t at, T v) {
        static_assert(std::is_integral_v<T>);
        platform::put_le(b + at, static_cast<std::make_unsigned_t<T>>(v));
    }
    // Copies all N bytes rather than stopping at the NUL, because the bytes behind it must be
    // written back as they were read.
    template <size_t N>
    void chars(size_t at, const FixedText<N> &t) {
        std::memcpy(b + at, t.bytes.data(), N);
    }
    template <size_t N>
    void raw(size_t at, const std::array<uint8_t, N> &a) {
        std::memcpy(b + at, a.data(), N);
    }
    // Only presence is recorded here. The characters follow later, when the texts() overload of
    // the record is run, so the two must agree on which words a record has.
    void word(size_t at, const TextWord &t) { num<uint16_t>(at, t ? 1 : 0); }
    void word(size_t at, const CompiledText &t) { word(at, t.text); }
    // Compiled code has no stored form, and objects of the run (fonts,
    // windows, snapshots) mean nothing outside it: both are stored as 0, so
    // that saving what was loaded gives the same file again.
    void slot(size_t at, const CompiledText &) { num<uint16_t>(at, 0); }
    // The argument is ignored on purpose: it keeps the call the same shape as the one in Get, so
    // that one layout function serves both directions. The value in memory is not changed by
    // saving.
    void cleared(size_t at, uint16_t) { num<uint16_t>(at, 0); }
    // The cast keeps just the low 16 bits, so a list of 65537 entries would be stored as 1. The
    // section writers compare the size with kMaxCount themselves and clear `fits`, which makes
    // encode_environment drop the result.
    template <typename V>
    void count16(size_t at, const V &v) {
        num<uint16_t>(at, static_cast<uint16_t>(v.size()));
    }
    // A one-byte count, used for the controls of a dialog. 256 controls would be stored as 0,
    // which is why write_dialogs checks the size against kMaxControls.
    template <typename V>
    void count8(size_t at, const V &v) {
        num<uint8_t>(at, static_cast<uint8_t>(v.size()));
    }
    // A block handle is reduced to whether the list has entries. For the lists of a database entry
    // the reader skips the block when this word is 0, which matches the writer, as an empty list
    // puts no bytes into the file.
    template <typename V>
    void block(size_t at, const V &v) {
        num<uint16_t>(at, v.empty() ? 0 : 1);
    }
    // Shifts the origin for a structure nested in a record, so that its own offsets can start at
    // 0. With sub(29) the font face of a headline, at 10 within the font, lands at byte 39 of the
    // record.
    Put sub(size_t at) const { return Put{b + at}; }
};

// Reads fields from a record image.  Counts and block handles are left to
// the section readers, which must check them against what the file holds
// before they allocate anything.
struct Get {
    // Borrowed from the image buffer of the section reader, which must stay alive and unresized
    // while the layout runs.
    const uint8_t *b;

    // Mirror of Put::num: the unsigned value is read in the width of the member and cast back, so
    // FF FF in an int16_t field becomes -1 again.
    template <typename T>
    void num(size_t at, T &v) {
        static_assert(std::is_integral_v<T>);
        v = static_cast<T>(platform::get_le<std::make_unsigned_t<T>>(b + at));
    }
    template <size_t N>
    void chars(size_t at, FixedText<N> &t) {
        std::memcpy(t.bytes.data(), b + at, N);
    }
    template <size_t N>
    void raw(size_t at, std::array<uint8_t, N> &a) {
        std::memcpy(a.data(), b + at, N);
    }
    // A non-zero word says that the text follows; it is read with the
    // record's texts.
    void word(size_t at, TextWord &t) {
        // A present text is created empty here and filled afterwards by Reader::text, which reads
        // a length only for a word that holds a value. Reading texts before the layout has run
        // would therefore take nothing and leave the file position wrong.
        uint16_t w = 0;
        num(at, w);
        if (w)
            t.emplace();
        else
            t.reset();
    }
    // Emptying the code together with the text word keeps the cache rule: code that was compiled
    // for a former text never stays beside a newly read one.
    void word(size_t at, CompiledText &t) {
        word(at, t.text);
        t.code.clear();
    }
    // The stored value is not looked at, as word() has already emptied the code. The function
    // exists so that the shared layouts compile for reading.
    void slot(size_t, CompiledText &) {}
    // Whatever number the file holds is replaced by 0, since a handle saved during some earlier
    // run would refer to nothing in this one.
    void cleared(size_t, uint16_t &v) { v = 0; }
    // These three do nothing, so after a layout the vectors of the record are still as they were.
    // The section readers pick the counts out of the raw image by offset, which means an offset
    // changed in a layout must also be changed there.
    template <typename V>
    void count16(size_t, V &) {}
    template <typename V>
    void count8(size_t, V &) {}
    template <typename V>
    void block(size_t, V &) {}
    Get sub(size_t at) const { return Get{b + at}; }
};

// Reads the counts and block handles that Get passes over, directly from the record image.
uint16_t get16(const uint8_t *b, size_t at) { return platform::get16(b + at); }

// ----- record layouts ------------------------------------------------
// F is the record type, const when writing.

template <typename IO, typename F>
void layout_font(IO io, F &f) {
    // Offsets count from the start of the font, not of the record; callers pass io.sub(...) to
    // place it. The font takes 56 bytes, so the field after it in each record sits 56 further on,
    // such as 29 + 56 = 85 in a headline.
    io.num(0, f.left);
    io.num(2, f.char_width);
    io.num(4, f.column_width);
    io.num(6, f.line_height);
    io.num(8, f.output_reserved);
    io.chars(10, f.face);
    // Both handles of the font, here and at 48, go through cleared(), so they are 0 in the file
    // and 0 after loading, while the measured sizes around them keep their stored values.
    io.cleared(42, f.font_object);
    io.num(44, f.point_size);
    io.num(46, f.style);
    io.cleared(48, f.font_in_use);
    io.num(50, f.printer_line_height);
    io.num(52, f.printer_char_width);
    io.raw(54, f.reserved);
}

// All the layout overloads have the same signature, and the requires clause selects the one for
// the record type. remove_const lets the same overload accept a const record for writing and a
// mutable one for reading. An index entry has only fixed fields (64 + 256 = 320 bytes) and thus no
// texts() overload.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, IndexEntry> {
    io.chars(0, r.file_name);
    io.chars(64, r.key);
}

// The 33-byte alias makes the numbers after it start at the odd offset 289. Fields are packed
// without padding, so a record can't be copied to or from the file as a C++ struct.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, RelationEntry> {
    io.chars(0, r.expression);
    io.chars(256, r.target_alias);
    io.num(289, r.target_database);
    io.num(291, r.disabled);
}

// Both text words come first and both slots after them, unlike most records, where each slot
// directly follows its word. The one-byte alignment at 16 puts `disabled` at 17, and the record
// ends at 19.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, ColumnEntry> {
    io.word(0, r.expression);
    io.word(2, r.heading);
    io.slot(4, r.expression);
    io.slot(6, r.heading);
    io.num(8, r.width);
    io.num(10, r.display_width);
    io.num(12, r.data_length);
    io.num(14, r.heading_length);
    io.num(16, r.alignment);
    io.num(17, r.disabled);
}

// The last two fields are single bytes at 36 and 37, which gives the 38 bytes of the record;
// widening either would run into the next record.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, DialogChainEntry> {
    io.chars(0, r.dialog);
    io.word(32, r.permission);
    io.slot(34, r.permission);
    io.num(36, r.shown);
    io.num(37, r.disabled);
}

// The row table takes 128 x 4 = 512 bytes from 241, so the next field is at 753. Note that the
// chain stores its block handle (759) before its count (761), the reverse of indexes, relations
// and columns; read_databases relies on these positions. The part from 777 on is zero in the image
// of an older entry, so its texts load as none and the key dialog as empty.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, DatabaseEntry> {
    io.num(0, r.area);
    io.chars(2, r.table);
    io.chars(66, r.alias);
    io.num(99, r.main);
    io.chars(101, r.caption);
    io.count16(165, r.indexes);
    io.block(167, r.indexes);
    io.count16(169, r.relations);
    io.block(171, r.relations);
    io.count16(173, r.columns);
    io.block(175, r.columns);
    io.word(177, r.filter);
    io.slot(179, r.filter);
    io.cleared(181, r.font_object);
    io.chars(183, r.font_face);
    io.num(215, r.font_size);
    io.num(217, r.font_style);
    io.cleared(219, r.browse_window);
    io.num(221, r.record_count);
    io.num(225, r.row_height);
    io.num(227, r.char_width);
    io.num(229, r.heading_height);
    io.num(231, r.vscroll_shown);
    io.num(233, r.columns_width);
    io.num(235, r.window_width);
    io.num(237, r.rows_fit);
    io.num(239, r.hscroll);
    for (size_t i = 0; i < r.rows.size(); ++i)
        io.num(241 + 4 * i, r.rows[i]);
    io.num(753, r.current_row);
    io.num(755, r.highlighted_row);
    io.num(757, r.rows_filled);
    io.block(759, r.chain);
    io.count16(761, r.chain);
    io.num(763, r.last_client_height);
    io.num(765, r.first_column);
    io.num(767, r.first_column_x);
    io.raw(769, r.reserved_769);
    io.cleared(773, r.snapshot_context);
    io.cleared(775, r.snapshot_bitmap);
    // The older 777-byte layout ends here.
    io.word(777, r.after_open);
    io.word(779, r.delete_permission);
    io.word(781, r.recall_permission);
    io.chars(783, r.key_dialog);
    io.num(815, r.key_dialog_disabled);
    io.raw(817, r.reserved_817);
}

// The style takes four bytes, 10 to 13, and the class and the expression flag one byte each at 14
// and 15. The content word at 90 has no slot beside it, as this text is not a compiled one.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, ControlRecord> {
    io.num(0, r.x);
    io.num(2, r.y);
    io.num(4, r.width);
    io.num(6, r.height);
    io.num(8, r.id);
    io.num(10, r.style);
    io.num(14, r.control_class);
    io.num(15, r.value_is_expression);
    io.word(16, r.value_from);
    io.slot(18, r.value_from);
    io.word(20, r.validation);
    io.slot(22, r.validation);
    io.num(24, r.required);
    io.num(25, r.is_protected);
    io.chars(26, r.field_alias);
    io.chars(58, r.field_name);
    io.word(90, r.content);
}

// The control count is one byte at 108, so the block handle starts at the odd offset 109 and every
// word after it is at an odd offset too. read_dialogs takes the count from byte 108 of the image.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, DialogRecord> {
    io.chars(0, r.name);
    io.num(32, r.style);
    io.num(36, r.x);
    io.num(38, r.y);
    io.num(40, r.width);
    io.num(42, r.height);
    io.chars(44, r.title);
    io.count8(108, r.controls);
    io.block(109, r.controls);
    io.word(111, r.on_entry);
    io.slot(113, r.on_entry);
    io.word(115, r.on_ok);
    io.slot(117, r.on_ok);
    io.word(119, r.on_cancel);
    io.slot(121, r.on_cancel);
    io.word(123, r.post_scriptum);
    io.slot(125, r.post_scriptum);
}

// The 16 bytes at the end are carried through unchanged rather than forced to zero, in spite of
// the member's name, so the record can be written back as it was read.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, FunctionRecord> {
    io.chars(0, r.name);
    io.num(32, r.argument_count);
    io.word(34, r.text);
    io.slot(36, r.text);
    io.num(38, r.runnable);
    io.raw(40, r.zero);
}

// Serves the headlines of totals and of reports alike, so a change here alters both sections of
// the file. The font covers 29 to 84, and 85 + 16 reserved bytes gives 101.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, Headline> {
    io.word(0, r.text);
    io.slot(2, r.text);
    io.num(4, r.at_line);
    io.num(6, r.align);
    io.chars(7, r.from_label);
    io.chars(18, r.to_label);
    layout_font(io.sub(29), r.font);
    io.raw(85, r.reserved);
}

// Four bytes of run_start at 156 lead to the font at 160, and the font's 56 bytes to the border at
// 216. Relation, sort_by and aggregate_label are plain text words without a slot; the reserved
// stretches at 128 and 221 are kept so that the bytes survive a load and save.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, TotalGroup> {
    io.num(0, r.level);
    io.chars(2, r.label);
    io.chars(13, r.alias);
    io.num(46, r.area);
    io.word(48, r.top);
    io.slot(50, r.top);
    io.word(52, r.skip);
    io.slot(54, r.skip);
    io.word(56, r.end);
    io.slot(58, r.end);
    io.word(60, r.group);
    io.slot(62, r.group);
    io.num(64, r.label_field);
    io.word(66, r.heading);
    io.slot(68, r.heading);
    io.num(70, r.width);
    io.num(72, r.indent);
    io.num(74, r.only_if_more);
    io.num(76, r.eject);
    io.num(78, r.print_result);
    io.word(80, r.to_print);
    io.slot(82, r.to_print);
    io.num(84, r.blank_below);
    io.num(86, r.blank_above);
    io.word(88, r.relation);
    io.chars(90, r.relation_alias);
    io.num(123, r.sort);
    io.word(124, r.sort_by);
    io.num(126, r.top_count);
    io.raw(128, r.reserved_128);
    io.word(146, r.filter);
    io.slot(148, r.filter);
    io.num(150, r.aggregate);
    io.word(152, r.aggregate_label);
    io.num(154, r.leaf);
    io.num(156, r.run_start);
    layout_font(io.sub(160), r.font);
    io.num(216, r.border);
    io.num(218, r.members_counted);
    io.num(220, r.aggregated);
    io.raw(221, r.reserved_221);
}

// Here the words of sub1 and sub2 stand together at 15 and 17 and their slots at 19 and 21; from
// the result on, word and slot alternate. Swapping the middle two to look like the rest would read
// a slot as a text word, and the text that follows would be missed.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, TotalExpression> {
    io.chars(0, r.label);
    io.num(11, r.at_line);
    io.num(13, r.offset);
    io.word(15, r.sub1);
    io.word(17, r.sub2);
    io.slot(19, r.sub1);
    io.slot(21, r.sub2);
    io.word(23, r.result);
    io.slot(25, r.result);
    io.num(27, r.result_field);
    io.num(29, r.sub1_field);
    io.num(31, r.sub2_field);
    io.word(33, r.heading);
    io.slot(35, r.heading);
    io.chars(37, r.alias);
    io.num(70, r.area);
    io.word(72, r.top);
    io.slot(74, r.top);
    io.word(76, r.skip);
    io.slot(78, r.skip);
    io.word(80, r.end);
    io.slot(82, r.end);
    io.num(84, r.print_mode);
    io.chars(85, r.raw_group);
    io.num(96, r.align);
    io.num(97, r.width);
    io.num(99, r.decimals);
    io.word(101, r.permission);
    io.num(103, r.permitted);
    layout_font(io.sub(105), r.font);
    io.raw(161, r.reserved);
}

// The one-byte page_range at 261 shifts the page numbers to even offsets from 262. The run_ fields
// are four bytes wide and go through num, so they are stored and read as they stand, unlike the
// handles that pass through cleared(). The counts at 181, 187 and 193 are fetched again by offset
// in read_totals.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, TotalDefinition> {
    io.chars(0, r.name);
    io.word(64, r.description);
    io.chars(66, r.alias);
    io.num(99, r.area);
    io.word(101, r.top);
    io.slot(103, r.top);
    io.word(105, r.skip);
    io.slot(107, r.skip);
    io.word(109, r.end);
    io.slot(111, r.end);
    io.raw(113, r.reserved_113);
    io.chars(115, r.output);
    io.num(179, r.group_column_width);
    io.count16(181, r.groups);
    io.block(183, r.groups);
    io.num(185, r.lines_per_row);
    io.count16(187, r.expressions);
    io.block(189, r.expressions);
    io.num(191, r.headline_lines);
    io.count16(193, r.headlines);
    io.block(195, r.headlines);
    io.word(197, r.preface);
    io.word(199, r.wrapup);
    layout_font(io.sub(201), r.font);
    io.num(257, r.preview);
    io.num(259, r.draft);
    io.num(261, r.page_range);
    io.num(262, r.from_page);
    io.num(264, r.to_page);
    io.num(266, r.copies);
    io.num(268, r.label_column_device);
    io.num(270, r.print_total);
    io.num(272, r.run_groups);
    io.num(276, r.run_expressions);
    io.num(280, r.run_headlines);
    io.num(284, r.total_area);
    io.num(286, r.run_environment);
    io.num(290, r.left_margin);
    io.num(292, r.top_margin);
    io.num(294, r.right_margin);
    io.num(296, r.bottom_margin);
    io.num(298, r.print);
    io.num(300, r.build_file);
    io.num(302, r.key_length);
    io.num(304, r.clipboard);
    io.raw(306, r.reserved_306);
}

// The 43 reserved bytes fill the space from 15 to the first word at 58, and 32 more after the font
// complete the 166 bytes.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, ReportGroup> {
    io.chars(0, r.label);
    io.num(11, r.break_value);
    io.num(13, r.broke);
    io.raw(15, r.reserved_15);
    io.word(58, r.break_expr);
    io.slot(60, r.break_expr);
    io.word(62, r.to_print);
    io.slot(64, r.to_print);
    io.word(66, r.subtotal);
    io.slot(68, r.subtotal);
    io.num(70, r.indent);
    io.num(72, r.eject);
    io.num(74, r.blank_below);
    io.num(76, r.blank_above);
    layout_font(io.sub(78), r.font);
    io.raw(134, r.reserved_134);
}

// One byte of alignment at 23 separates the slot of the heading from the width at 24. The
// permission word at 28 has no slot, so its text is stored but no code is cached for it.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, ReportExpression> {
    io.chars(0, r.label);
    io.num(11, r.at_line);
    io.num(13, r.offset);
    io.word(15, r.expression);
    io.slot(17, r.expression);
    io.word(19, r.heading);
    io.slot(21, r.heading);
    io.num(23, r.align);
    io.num(24, r.width);
    io.num(26, r.print_total);
    io.word(28, r.permission);
    io.num(30, r.permitted);
    layout_font(io.sub(32), r.font);
    io.num(88, r.accumulators);
    io.num(90, r.last_decimals);
    io.raw(92, r.reserved_92);
}

// Runs parallel to a total definition up to the slot at 111, then differs: there are no reserved
// bytes or output table, so the group count comes at 113. read_reports uses 113, 119 and 125 for
// its counts.
template <typename IO, typename R>
void layout(IO io, R &r) requires std::is_same_v<std::remove_const_t<R>, ReportDefinition> {
    io.chars(0, r.name);
    io.word(64, r.description);
    io.chars(66, r.alias);
    io.num(99, r.area);
    io.word(101, r.top);
    io.slot(103, r.top);
    io.word(105, r.skip);
    io.slot(107, r.skip);
    io.word(109, r.end);
    io.slot(111, r.end);
    io.count16(113, r.groups);
    io.block(115, r.groups);
    io.num(117, r.lines_per_record);
    io.count16(119, r.expressions);
    io.block(121, r.expressions);
    io.num(123, r.headline_lines);
    io.count16(125, r.headlines);
    io.block(127, r.headlines);
    io.word(129, r.preface);
    io.word(131, r.wrapup);
    layout_font(io.sub(133), r.font);
    io.num(189, r.preview);
    io.num(191, r.draft);
    io.num(193, r.page_range);
    io.num(194, r.from_page);
    io.num(196, r.to_page);
    io.num(198, r.copies);
    io.num(200, r.print_total);
    io.num(202, r.run_groups);
    io.num(206, r.run_expressions);
    io.num(210, r.run_headlines);
    io.num(214, r.run_environment);
    io.num(218, r.left_margin);
    io.num(220, r.top_margin);
    io.num(222, r.right_margin);
    io.num(224, r.bottom_margin);
    io.num(226, r.border);
    io.num(228, r.any_sum);
    io.word(230, r.total_label);
    io.num(232, r.summary_only);
    io.num(234, r.clipboard);
    io.raw(236, r.reserved_236);
}

// ----- each record's optional texts, in file order -------------------

template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, ColumnEntry> {
    t.text(r.expression);
    t.text(r.heading);
}

// T is Writer or Reader, both of which offer text() for plain and compiled texts. One list per
// record type keeps the order of the texts equal in both directions.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, DialogChainEntry> {
    t.text(r.permission);
}

// The order is that of the word offsets 16, 20 and 90. It is part of the file format: exchanging
// two lines would give each field the other's text when an existing file is loaded.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, ControlRecord> {
    t.text(r.value_from);
    t.text(r.validation);
    t.text(r.content);
}

// Only the dialog's own four texts belong here; those of its controls follow the control records,
// and are handled by the records() call for that list.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, DialogRecord> {
    t.text(r.on_entry);
    t.text(r.on_ok);
    t.text(r.on_cancel);
    t.text(r.post_scriptum);
}

// The name is a fixed field inside the record, so the body is the only text that follows.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, FunctionRecord> {
    t.text(r.text);
}

// Called for headlines of totals and reports alike, always through records().
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, Headline> {
    t.text(r.text);
}

// Every text word of the layout must have its line here. One left out would be announced in the
// record but never written or read, and after loading it would be a present but empty text.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, TotalGroup> {
    t.text(r.top);
    t.text(r.skip);
    t.text(r.end);
    t.text(r.group);
    t.text(r.heading);
    t.text(r.to_print);
    t.text(r.relation);
    t.text(r.sort_by);
    t.text(r.filter);
    t.text(r.aggregate_label);
}

// Follows the word offsets 15, 17, 23, 33, 72, 76, 80 and 101. The heading thus comes before top,
// skip and end, whereas in a total group it comes after them.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, TotalExpression> {
    t.text(r.sub1);
    t.text(r.sub2);
    t.text(r.result);
    t.text(r.heading);
    t.text(r.top);
    t.text(r.skip);
    t.text(r.end);
    t.text(r.permission);
}

// The description leads because its word is at 64, ahead of the expressions at 101 to 109; preface
// and wrap-up come before all the groups, expressions and headlines.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, TotalDefinition> {
    t.text(r.description);
    t.text(r.top);
    t.text(r.skip);
    t.text(r.end);
    t.text(r.preface);
    t.text(r.wrapup);
}

// The group's label is not among these: it is a fixed field and already lies in the record.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, ReportGroup> {
    t.text(r.break_expr);
    t.text(r.to_print);
    t.text(r.subtotal);
}

// The permission is a plain TextWord and the other two are compiled texts; the overloads of text()
// hide the difference, since code never reaches the file.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, ReportExpression> {
    t.text(r.expression);
    t.text(r.heading);
    t.text(r.permission);
}

// As for a total, with the label of the grand-total line added at the end because its word, at
// 230, is the last one in the record.
template <typename T, typename R>
void texts(T &t, R &r) requires std::is_same_v<std::remove_const_t<R>, ReportDefinition> {
    t.text(r.description);
    t.text(r.top);
    t.text(r.skip);
    t.text(r.end);
    t.text(r.preface);
    t.text(r.wrapup);
    t.text(r.total_label);
}

// ----- writing ---------------------------------------------------------

struct Writer {
    // Grows as sections are written. Pointers into it are valid only until the next insertion or
    // resize.
    std::vector<uint8_t> &out;
    // Goes from true to false and never back. Writing carries on after a value that does not fit,
    // so the section writers need no error paths, and encode_environment tests the flag once at
    // the end.
    bool fits = true;

    void u16(uint64_t v) {
        // A larger value is still written, cut to 16 bits, but the flag ensures that these bytes
        // are not handed out.
        if (v > kMaxCount)
            fits = false;
        uint8_t word[2];
        platform::put16(word, static_cast<uint16_t>(v));
        out.insert(out.end(), word, word + 2);
    }
    void bytes(const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        out.insert(out.end(), b, b + n);
    }
    void text(const std::string &s) {
        // The check must stand here, as the length passed to u16 below is already limited and
        // would not clear the flag. A text of 70000 bytes is written as length 65535 with 65535
        // bytes, so length and content still agree, but the encoding as a whole is refused.
        if (s.size() > kMaxText)
            fits = false;
        u16(std::min<uint64_t>(s.size(), kMaxText));
        bytes(s.data(), std::min(s.size(), kMaxText));
    }
    // Optional texts: present or not, as the word says.
    void text(const TextWord &t) {
        // Nothing at all is written for an absent text, not even a length; the 0 in the record
        // tells the reader not to expect one. A present empty text writes the two bytes of its
        // zero length.
        if (t)
            text(*t);
    }
    // Only the source text is stored. The code beside it can be made again from that text.
    void text(const CompiledText &t) { text(t.text); }
    // A mandatory text: always a length, 0 for none.
    void mandatory(const TextWord &t) { text(t ? *t : std::string()); }

    template <typename R>
    void record(const R &r, size_t size) {
        // The position is kept as an index because resize may move the buffer; the pointer for Put
        // is formed only afterwards. The new bytes start as 0, and `size` must be the stored size
        // of R, since the layout writes at fixed offsets without a check.
        const size_t at = out.size();
        out.resize(at + size, 0);
        layout(Put{out.data() + at}, r);
    }
    // The records of a list, then each one's texts.
    template <typename R>
    void records(const std::vector<R> &list, size_t size) {
        // Two separate passes, because the reader takes all the records as one block before any
        // text. For two controls that is 2 x 92 = 184 bytes of records, then the three possible
        // texts of the first control, then those of the second.
        for (const R &r : list)
            record(r, size);
        for (const R &r : list)
            texts(*this, r);
    }
};

// The nested lists can't go through Writer::records for the dialogs themselves, since each
// dialog's controls must come directly after its texts and before the texts of the next dialog.
void write_dialogs(Writer &w, const DialogList &list) {
    w.u16(list.size());
    for (const DialogRecord &d : list)
        w.record(d, kDialogRecordSize);
    for (const DialogRecord &d : list) {
        texts(w, d);
        // The count byte was already written, cut to 8 bits, with the dialog records above; this
        // test is what notices that it was too small.
        if (d.controls.size() > kMaxControls)
            w.fits = false;
        w.records(d.controls, kControlRecordSize);
    }
}

// All total definitions come first, then for each one its texts, groups, expressions and
// headlines. read_totals walks in exactly this order, and no markers in the file separate the
// parts.
void write_totals(Writer &w, const TotalList &list) {
    w.u16(list.size());
    for (const TotalDefinition &t : list)
        w.record(t, kTotalDefinitionSize);
    for (const TotalDefinition &t : list) {
        texts(w, t);
        // The inner lists have no count of their own in front of them, as it lies in the
        // definition record. u16 therefore never sees these sizes, and they have to be tested
        // here.
        if (t.groups.size() > kMaxCount || t.expressions.size() > kMaxCount || t.headlines.size() > kMaxCount)
            w.fits = false;
        w.records(t.groups, kTotalGroupSize);
        w.records(t.expressions, kTotalExpressionSize);
        w.records(t.headlines, kHeadlineSize);
    }
}

void write_databases(Writer &w, const DatabaseList &list) {
    w.u16(list.size());
    for (const DatabaseEntry &d : list)
        w.record(d, kDatabaseEntrySize);
    for (const DatabaseEntry &d : list) {
        // These four counts are likewise stored only inside the entry by count16, which cuts them
        // without touching `fits`.
        if (d.indexes.size() > kMaxCount || d.relations.size() > kMaxCount || d.columns.size() > kMaxCount ||
            d.chain.size() > kMaxCount)
            w.fits = false;
        // Indexes and relations have no texts, so record() is called directly; records() would
        // need a texts() overload for them.
        for (const IndexEntry &i : d.indexes)
            w.record(i, kIndexEntrySize);
        for (const RelationEntry &r : d.relations)
            w.record(r, kRelationEntrySize);
        // The filter text lies between the relations and the columns, and the three last texts
        // come after the chain. Because its texts are spread out like this, a database entry has
        // no texts() overload and the order is spelled out here and in read_databases.
        w.text(d.filter);
        w.records(d.columns, kColumnEntrySize);
        w.records(d.chain, kDialogChainEntrySize);
        w.text(d.after_open);
        w.text(d.delete_permission);
        w.text(d.recall_permission);
    }
}

// Same scheme as the totals, down to the headline records, which have the same size and layout in
// both sections.
void write_reports(Writer &w, const ReportList &list) {
    w.u16(list.size());
    for (const ReportDefinition &r : list)
        w.record(r, kReportDefinitionSize);
    for (const ReportDefinition &r : list) {
        texts(w, r);
        if (r.groups.size() > kMaxCount || r.expressions.size() > kMaxCount || r.headlines.size() > kMaxCount)
            w.fits = false;
        w.records(r.groups, kReportGroupSize);
        w.records(r.expressions, kReportExpressionSize);
        w.records(r.headlines, kHeadlineSize);
    }
}

// Functions own no nested lists, so the general records-then-texts pass covers the section. Their
// number is checked by u16.
void write_functions(Writer &w, const FunctionList &list) {
    w.u16(list.size());
    w.records(list, kFunctionRecordSize);
}

// ----- reading -----------------------------------------------------------

// The file's bytes, taken front to back through a buffer.  Once a read
// comes up short every later one fails too, so a section reader may run on
// and the caller looks at `failed` once.
struct Reader {
    // A reference, not a copy: the source must outlive the Reader.
    const ByteSource &source;
    uint64_t left;  // bytes of the source not yet taken
    // Once set it is never cleared, and has() is then false even for 0 bytes. This makes images()
    // fail for an empty list too, so a section reader can't report success after an earlier short
    // read.
    bool failed = false;
    std::vector<uint8_t> buf = std::vector<uint8_t>(64 * 1024);
    // buf[pos, end) holds the bytes pulled but not yet taken; pos equal to end means the buffer
    // must be refilled.
    size_t pos = 0;
    size_t end = 0;

    explicit Reader(const ByteSource &s) : source(s), left(s.size) {}

    // True when n more bytes are there to be taken.
    bool has(uint64_t n) const { return !failed && n <= left; }

    bool take(void *out, size_t n) {
        // The whole request is tested against what remains before anything is copied, so a read
        // past the announced size takes no bytes.
        if (!has(n)) {
            failed = true;
            return false;
        }
        auto *dst = static_cast<uint8_t *>(out);
        while (n > 0) {
            if (pos == end) {
                // A pull may return fewer bytes than asked for, and the loop simply asks again.
                // Zero or a negative result ends the read, because has() has already established
                // that more bytes were announced.
                long got = source.pull(buf.data(), buf.size());
                if (got <= 0) {
                    // The source holds less than its size said.
                    failed = true;
                    return false;
                }
                pos = 0;
                end = static_cast<size_t>(got);
            }
            // A field may straddle two fills. With 10 bytes left in the buffer, a request for 92
            // copies 10, refills, and copies the other 82.
            const size_t part = std::min(n, end - pos);
            std::memcpy(dst, buf.data() + pos, part);
            dst += part;
            pos += part;
            n -= part;
            // Counts bytes handed out, not bytes pulled, so what still sits in the buffer remains
            // available to has().
            left -= part;
        }
        return true;
    }
    uint16_t u16() {
        // The zeros are the result when the read fails: a count then reads as 0 and no list is
        // allocated for it, while `failed` carries the error onward.
        uint8_t b[2] = {0, 0};
        take(b, 2);
        return get16(b, 0);
    }
    void text(std::string &s) {
        const uint16_t n = u16();
        // Tested before the string is resized, so a damaged length allocates nothing and leaves
        // the string as it was.
        if (!has(n)) {
            failed = true;
            return;
        }
        s.resize(n);
        take(s.data(), n);
    }
    // Optional texts whose words were non-zero.
    void text(TextWord &t) {
        // The presence comes from Get::word, so the record's layout must have run first. For an
        // absent text the file position does not move.
        if (t)
            text(*t);
    }
    // The code needs no attention here, since Get::word has emptied it while laying out the
    // record.
    void text(CompiledText &t) { text(t.text); }
    void mandatory(TextWord &t) {
        // Read into a local string because there is no word to announce this text: its length is
        // always taken, and only the length decides between a text and none.
        std::string s;
        text(s);
        if (s.empty())
            t.reset();
        else
            t = std::move(s);
    }

    // count records of `size` bytes each; every image is kept for the
    // section reader (counts and block handles are read from it) and, when
    // `stored` is less than `size`, zero-filled behind the stored part.
    bool images(uint64_t count, size_t stored, size_t size, std::vector<uint8_t> &out) {
        // Comes before the allocation, so that a damaged count is measured against the bytes that
        // remain. A count of 65535 database entries, for instance, needs 65535 x 847 = 55508145
        // bytes to be there. Counts come from 8- or 16-bit fields, so the product can't overflow
        // 64 bits.
        if (!has(count * stored)) {
            failed = true;
            return false;
        }
        // Images are spaced by the full size even when less is stored. For an older database entry
        // 777 bytes are taken and the last 70 stay 0, so that the layout can be applied to the
        // full length.
        out.assign(count * size, 0);
        for (uint64_t i = 0; i < count; ++i)
            if (!take(out.data() + i * size, stored))
                return false;
        return true;
    }

    // count records into list, then each one's texts.
    template <typename R>
    bool records(uint64_t count, size_t size, std::vector<R> &list) {
        std::vector<uint8_t> img;
        // The images of all records are taken first, as the texts start only behind the last
        // record.
        if (!images(count, size, size, img))
            return false;
        list.resize(count);
        for (uint64_t i = 0; i < count; ++i)
            layout(Get{img.data() + i * size}, list[i]);
        // This can't be merged with the loop above on the strength of the file position alone:
        // each record needs its words laid out before its texts are read, and the texts run
        // through the list in order.
        for (R &r : list)
            texts(*this, r);
        // The text functions return nothing, so a short read among them shows only in the flag.
        return !failed;
    }
};

bool read_dialogs(Reader &rd, DialogList &list) {
    const uint16_t count = rd.u16();
    std::vector<uint8_t> img;
    // Also ends the section when the count itself could not be read: it is then 0, but has() is
    // false after a failure.
    if (!rd.images(count, kDialogRecordSize, kDialogRecordSize, img))
        return false;
    list.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *b = img.data() + i * kDialogRecordSize;
        DialogRecord &d = list[i];
        // Layout, own texts, controls: the order is binding, because the layout says which of the
        // four texts are in the file and the controls start right after the last of them.
        layout(Get{b}, d);
        texts(rd, d);
        // The count byte alone decides; the block handle at 109 is not consulted. A count of 0
        // takes no bytes and yields an empty list.
        if (!rd.records(b[108], kControlRecordSize, d.controls))
            return false;
    }
    return !rd.failed;
}

bool read_totals(Reader &rd, TotalList &list) {
    const uint16_t count = rd.u16();
    std::vector<uint8_t> img;
    if (!rd.images(count, kTotalDefinitionSize, kTotalDefinitionSize, img))
        return false;
    list.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *b = img.data() + i * kTotalDefinitionSize;
        TotalDefinition &t = list[i];
        layout(Get{b}, t);
        // Moves the file position past the texts of this definition, to where its groups begin.
        texts(rd, t);
        // The three lists are read in the order in which write_totals puts them out, and the ||
        // stops at the first that fails. The offsets are those of the count16 calls in the layout
        // of TotalDefinition; the handles beside them are not looked at.
        if (!rd.records(get16(b, 181), kTotalGroupSize, t.groups) ||
            !rd.records(get16(b, 187), kTotalExpressionSize, t.expressions) ||
            !rd.records(get16(b, 193), kHeadlineSize, t.headlines))
            return false;
    }
    return !rd.failed;
}

bool read_databases(Reader &rd, bool current_layout, DatabaseList &list) {
    const uint16_t count = rd.u16();
    // The size to take from the file depends on the version, the size of an image in memory does
    // not.
    const size_t stored = current_layout ? kDatabaseEntrySize : kOldDatabaseEntrySize;
    std::vector<uint8_t> img;
    if (!rd.images(count, stored, kDatabaseEntrySize, img))
        return false;
    list.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Steps by the full entry size in both cases, because images() has already spread the
        // older entries out to that spacing.
        const uint8_t *b = img.data() + i * kDatabaseEntrySize;
        DatabaseEntry &d = list[i];
        layout(Get{b}, d);
        // For the lists of a database entry the handle decides whether a block follows, and the
        // count is used only when it is not 0. An entry with handle 0 and count 3 has no index
        // records in the file, and reading three would swallow what comes next.
        if (get16(b, 167)) {
            std::vector<uint8_t> sub;
            const uint16_t n = get16(b, 165);
            if (!rd.images(n, kIndexEntrySize, kIndexEntrySize, sub))
                return false;
            d.indexes.resize(n);
            // Only the layout is applied, as no texts follow index entries.
            for (size_t k = 0; k < n; ++k)
                layout(Get{sub.data() + k * kIndexEntrySize}, d.indexes[k]);
        }
        if (get16(b, 171)) {
            std::vector<uint8_t> sub;
            const uint16_t n = get16(b, 169);
            if (!rd.images(n, kRelationEntrySize, kRelationEntrySize, sub))
                return false;
            d.relations.resize(n);
            for (size_t k = 0; k < n; ++k)
                layout(Get{sub.data() + k * kRelationEntrySize}, d.relations[k]);
        }
        // Must stay between the relations and the columns, where write_databases puts it.
        rd.text(d.filter);
        // With a handle of 0 the && leaves the file position and the empty list as they are; a
        // return happens only when a block is there and can't be read.
        if (get16(b, 175) && !rd.records(get16(b, 173), kColumnEntrySize, d.columns))
            return false;
        // The chain's handle is at 759 and its count at 761, so the two offsets are the other way
        // round compared with the columns above.
        if (get16(b, 759) && !rd.records(get16(b, 761), kDialogChainEntrySize, d.chain))
            return false;
        // For an entry in the older layout these three words came from the zero-filled part of the
        // image and are absent, so no length is read from a file that has none here.
        rd.text(d.after_open);
        rd.text(d.delete_permission);
        rd.text(d.recall_permission);
    }
    // Needed although every block was checked, since the text reads after the last block report a
    // failure only through the flag.
    return !rd.failed;
}

bool read_reports(Reader &rd, ReportList &list) {
    const uint16_t count = rd.u16();
    std::vector<uint8_t> img;
    // Every definition is held as an image until its turn, because the details of the first report
    // begin only after the record of the last.
    if (!rd.images(count, kReportDefinitionSize, kReportDefinitionSize, img))
        return false;
    list.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *b = img.data() + i * kReportDefinitionSize;
        ReportDefinition &r = list[i];
        layout(Get{b}, r);
        texts(rd, r);
        // Groups, expressions, headlines, with the counts at 113, 119 and 125 of the report
        // layout; the corresponding offsets of a total are different.
        if (!rd.records(get16(b, 113), kReportGroupSize, r.groups) ||
            !rd.records(get16(b, 119), kReportExpressionSize, r.expressions) ||
            !rd.records(get16(b, 125), kHeadlineSize, r.headlines))
            return false;
    }
    return !rd.failed;
}

// The count is taken from the file before records() starts, since arguments are evaluated before
// the call.
bool read_functions(Reader &rd, FunctionList &list) { return rd.records(rd.u16(), kFunctionRecordSize, list); }

// Gives the bare record: its counts and presence words are filled in, but the texts and lists they
// announce are not included. `size` must be the stored size of R.
template <typename R>
std::vector<uint8_t> image_of(const R &r, size_t size) {
    std::vector<uint8_t> out(size, 0);
    layout(Put{out.data()}, r);
    return out;
}

}  // namespace

bool encode_environment(const Environment &env, std::vector<uint8_t> &out) {
    // Built in a separate buffer so that a refused environment leaves `out` untouched.
    std::vector<uint8_t> bytes;
    Writer w{bytes};
    w.bytes(kSignature, kSignatureSize);
    w.u16(kVersionFirst);
    w.u16(kVersionSecond);
    // A raw field without a length, NUL padding included. kHomeSize must equal the size of
    // Environment::home, as the copy goes by the constant and not by the type.
    w.bytes(env.home.bytes.data(), kHomeSize);
    // The order of the sections is the format itself, as nothing in the file names them. Preface
    // and wrap-up stand between totals and databases, and reports and functions come last, where
    // older files simply stop.
    write_dialogs(w, env.dialogs);
    write_totals(w, env.totals);
    w.mandatory(env.preface);
    w.mandatory(env.wrapup);
    write_databases(w, env.databases);
    write_reports(w, env.reports);
    write_functions(w, env.functions);
    if (!w.fits)
        return false;
    // Appends behind whatever the caller already has in `out` instead of replacing it.
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

DecodeResult decode_environment(const ByteSource &source, Environment &out) {
    Reader rd(source);
    char signature[kSignatureSize];
    // A file too short to hold the signature gives the same result as one with other bytes there:
    // it is not taken for a damaged environment.
    if (!rd.take(signature, kSignatureSize) || std::memcmp(signature, kSignature, kSignatureSize) != 0)
        return DecodeResult::kBadSignature;

    // Filled on the side and moved to `out` only on success, so after any error the caller still
    // has its former environment.
    Environment env;
    // Two statements on purpose: the order of the words matters, and operands of one expression
    // have no fixed order of evaluation.
    const uint16_t first = rd.u16();
    const uint16_t second = rd.u16();
    // Any other pair of words is not an error but selects the 777-byte database entries.
    const bool current_layout = first == kVersionFirst && second == kVersionSecond;
    // The result need not be tested here: after a short read the flag stays set, and read_dialogs
    // then fails at its first images() call.
    rd.take(env.home.bytes.data(), kHomeSize);
    if (!read_dialogs(rd, env.dialogs) || !read_totals(rd, env.totals))
        return DecodeResult::kCorrupt;
    // These two return nothing either; a failure in them is caught by read_databases directly
    // below.
    rd.mandatory(env.preface);
    rd.mandatory(env.wrapup);
    if (!read_databases(rd, current_layout, env.databases))
        return DecodeResult::kCorrupt;
    // Files of the time before reports end here.
    if (rd.left > 0 && (!read_reports(rd, env.reports) || !read_functions(rd, env.functions)))
        return DecodeResult::kCorrupt;
    if (rd.failed)
        return DecodeResult::kCorrupt;
    // Done while the environment is still local, so the caller never sees one with objects of a
    // run in it.
    clear_run_objects(env);
    out = std::move(env);
    return DecodeResult::kOk;
}

DecodeResult decode_environment(const uint8_t *data, size_t size, Environment &out) {
    // Read position of the lambda below, which captures it by reference. That holds because
    // decoding finishes before this function returns.
    size_t at = 0;
    ByteSource source{[&](uint8_t *buf, size_t n) -> long {
                          // Bounded by both the reader's buffer and the remaining data, so `at`
                          // never passes `size`. At the end the result is 0, which Reader::take
                          // treats as a source with nothing more to give.
                          const size_t part = std::min(n, size - at);
                          if (part == 0)
                              return 0;
                          std::memcpy(buf, data + at, part);
                          at += part;
                          return static_cast<long>(part);
                      },
                      size};
    return decode_environment(source, out);
}

// These overloads expose the image of a single record by type. A database entry gives 847 bytes,
// always in the current layout, as there is no writer for the older one.
std::vector<uint8_t> encode_record(const DatabaseEntry &r) { return image_of(r, kDatabaseEntrySize); }
std::vector<uint8_t> encode_record(const IndexEntry &r) { return image_of(r, kIndexEntrySize); }
std::vector<uint8_t> encode_record(const RelationEntry &r) { return image_of(r, kRelationEntrySize); }
std::vector<uint8_t> encode_record(const ColumnEntry &r) { return image_of(r, kColumnEntrySize); }
std::vector<uint8_t> encode_record(const DialogChainEntry &r) { return image_of(r, kDialogChainEntrySize); }
// The controls appear in this image only as the count byte and the handle; their own records come
// from the ControlRecord overload.
std::vector<uint8_t> encode_record(const DialogRecord &r) { return image_of(r, kDialogRecordSize); }
std::vector<uint8_t> encode_record(const ControlRecord &r) { return image_of(r, kControlRecordSize); }
std::vector<uint8_t> encode_record(const FunctionRecord &r) { return image_of(r, kFunctionRecordSize); }
std::vector<uint8_t> encode_record(const TotalDefinition &r) { return image_of(r, kTotalDefinitionSize); }
std::vector<uint8_t> encode_record(const TotalGroup &r) { return image_of(r, kTotalGroupSize); }
std::vector<uint8_t> encode_record(const TotalExpression &r) { return image_of(r, kTotalExpressionSize); }
std::vector<uint8_t> encode_record(const Headline &r) { return image_of(r, kHeadlineSize); }
std::vector<uint8_t> encode_record(const ReportDefinition &r) { return image_of(r, kReportDefinitionSize); }
std::vector<uint8_t> encode_record(const ReportGroup &r) { return image_of(r, kReportGroupSize); }
std::vector<uint8_t> encode_record(const ReportExpression &r) { return image_of(r, kReportExpressionSize); }

}  // namespace tess::app::envfile

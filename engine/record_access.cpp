// The tables as the expression language sees them.  Every call looks the
// area and the field up afresh from the engine handle and the numbers: a
// host function may close or reopen a table between two of them.
#include "engine/record_access.h"

#include <cstring>

#include "engine/boundary.h"
#include "engine/charset.h"
#include "engine/convert.h"
#include "engine/frame.h"
#include "engine/memo.h"
#include "engine/parser_scope.h"
#include "engine/table.h"

namespace tess::engine::access {

// Gives callers plain numbers and plain values in place of the engine's own objects. Nearly every
// function resolves its engine handle and area number first, then a field number where it needs
// one, and answers a failed lookup with 0, -1, false or an empty value instead of an error report.
// The two functions that write to a table make its area current for the length of the call and
// finish through an exported function. The static_asserts tie constants used on this side to the
// engine's, so that codes pass across unconverted.
static_assert(kReportCompile == kFnParserCompile);
static_assert(kReportExecute == kFnParserExecute);

namespace {

Area *open_area(uint16_t engine, int area) { return area_at(instance_of(engine), area); }

// Takes a null area so that the result of open_area can be passed straight in; a field that is
// found therefore also proves the area. Numbers start at 0: with three fields, 2 is the last
// accepted. The pointer leads into the area's own field list and must not outlive it.
const Field *field_at(const Area *a, int field) {
    if (!a || field < 0 || static_cast<size_t>(field) >= a->fields.size())
        return nullptr;
    return &a->fields[static_cast<size_t>(field)];
}

// Record numbers start at 1, so in an empty table no number passes. The area must not be null.
bool on_record(const Area *a) {
    return !a->eof && !a->bof && a->record_number >= 1 && a->record_number <= a->record_count;
}

bool local_numbers(uint16_t engine) {
    Instance *in = instance_of(engine);
    return in && in->local_numbers;
}

}  // namespace

bool has_instance(uint16_t engine) { return instance_of(engine) != nullptr; }

int area_count(uint16_t engine) {
    Instance *in = instance_of(engine);
    return in ? in->area_count : 0;
}

// -1 stands for no instance, since 0 is a valid area number.
int current_area(uint16_t engine) {
    Instance *in = instance_of(engine);
    return in ? in->current_area : -1;
}

bool area_open(uint16_t engine, int area) { return open_area(engine, area) != nullptr; }

// Areas without a table are skipped. If two areas carry the same alias, the lower number wins.
int area_of_alias(uint16_t engine, const char *alias) {
    Instance *in = instance_of(engine);
    if (!in || !alias)
        return -1;
    for (int n = 0; n < in->area_count; ++n) {
        const Area *a = in->areas[static_cast<size_t>(n)].get();
        if (a && equal_ignoring_case(a->alias, alias))
            return n;
    }
    return -1;
}

int field_count(uint16_t engine, int area) {
    const Area *a = open_area(engine, area);
    return a ? static_cast<int>(a->fields.size()) : 0;
}

int find_field(uint16_t engine, int area, const char *name) {
    const Area *a = open_area(engine, area);
    if (!a)
        return -1;
    for (size_t i = 0; i < a->fields.size(); ++i)
        if (equal_ignoring_case(a->fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// On false, out is left untouched.
bool describe_field(uint16_t engine, int area, int field, FieldDesc *out) {
    const Field *f = field_at(open_area(engine, area), field);
    if (!f)
        return false;
    // The whole name array is copied by the size of the destination, so both arrays must be
    // equally long.
    static_assert(sizeof out->name == sizeof f->name);
    std::memcpy(out->name, f->name, sizeof out->name);
    out->type = f->type;
    out->length = f->length;
    out->decimals = f->decimals;
    return true;
}

namespace {

// Finds where a field starts and how many bytes remain from there to the end of the buffer.
// Without an image the area's own record is used and terminated has no effect. Example: record
// length 20, three fields, field 2 at offset 11. Plain, 9 bytes remain; in a terminated image the
// size is 23 and the offset 13, so 10 remain, the last being the field's NUL.
FieldPlace place_in(Area *a, const Field *f, int field, char *image, bool terminated) {
    FieldPlace place;
    size_t size = a->record_length;
    size_t offset = f->offset;
    char *record = a->record.data();
    if (image) {
        // The terminated layout has one NUL after each field before it.
        if (terminated) {
            size += a->fields.size();
            offset += static_cast<size_t>(field);
        }
        record = image;
    }
    place.data = record + offset;
    // The sizes are unsigned: without the test, an offset past the end would wrap to a huge count.
    place.to_end = size > offset ? size - offset : 0;
    return place;
}

}  // namespace

FieldPlace field_place(uint16_t engine, int area, int field, char *image, bool terminated) {
    Area *a = open_area(engine, area);
    const Field *f = field_at(a, field);
    return f ? place_in(a, f, field, image, terminated) : FieldPlace{};
}

// The range is tested before the lookup so that a number out of range can be told from an area
// without a table; a missing instance counts as AreaRange. The view points into the record or
// image and copies no field bytes, so it holds only while that buffer does. Unless the answer is
// Yes, out is not written.
FieldFound view_field(uint16_t engine, int area, int field, char *image, bool terminated, FieldView *out) {
    Instance *in = instance_of(engine);
    if (!in || area < 0 || area >= in->area_count)
        return FieldFound::AreaRange;
    Area *a = area_at(in, area);
    if (!a)
        return FieldFound::NoTable;
    const Field *f = field_at(a, field);
    if (!f)
        return FieldFound::NoField;
    out->data = place_in(a, f, field, image, terminated).data;
    out->type = f->type;
    out->length = f->length;
    out->decimals = f->decimals;
    out->table = a->stamp;
    out->current_area = in->current_area;
    return FieldFound::Yes;
}

// bytes must supply the field's full length, as no terminator is looked for. Off a record the
// buffer keeps its contents, but the update call is still made.
void write_field(uint16_t engine, int area, int field, const char *bytes) {
    Area *a = open_area(engine, area);
    const Field *f = field_at(a, field);
    if (!f)
        return;
    // DBUPDATEBUFFERDLL is given no area number, so the target area has to be the current one
    // until it returns.
    SelectedArea selected(instance_of(engine), a);
    if (on_record(a))
        std::memcpy(a->record.data() + f->offset, bytes, f->length);
    DBUPDATEBUFFERDLL(engine);
}

static_assert(kMemoUnreadable == kErrMemoUnreadable);

// 0 can also mean that the field does not exist or that no memo file is open.
long memo_length(uint16_t engine, int area, int field) {
    Area *a = open_area(engine, area);
    const Field *f = field_at(a, field);
    if (!f || a->memo_fd < 0)
        return 0;
    return memo_text_length(a, memo_block(a, *f));
}

long read_memo(uint16_t engine, int area, int field, char *out, size_t size) {
    Area *a = open_area(engine, area);
    const Field *f = field_at(a, field);
    if (!f || a->memo_fd < 0)
        return 0;
    return read_memo_text(instance_of(engine), a, *f, out, size);
}

// Only the area is checked here; the field number goes on to DBSETMEMFIELDDLL, which takes no area
// and so relies on the selection.
void write_memo(uint16_t engine, int area, int field, const char *text, size_t length) {
    Area *a = open_area(engine, area);
    if (!a)
        return;
    SelectedArea selected(instance_of(engine), a);
    DBSETMEMFIELDDLL(engine, static_cast<int16_t>(field), text, static_cast<int32_t>(length));
}

double read_field_number(uint16_t engine, const char *text, int count) {
    return read_real(text, count, local_numbers(engine), nullptr);
}

void write_field_number(uint16_t engine, double value, char *buf, int width, int decimals) {
    write_real(value, buf, width, decimals, local_numbers(engine));
}

void set_message_D(const std::string &text) { msg().D = text; }
void set_message_F(const std::string &text) { msg().F = text; }
void set_message_I(const std::string &text) { msg().I = text; }
void set_message_L(int16_t value) { msg().L = value; }
void set_message_W(uint16_t value) { msg().W = value; }

// Without an open table the text is emptied, so that a name set earlier does not linger in the
// message.
void set_message_table(uint16_t engine, int area) {
    const Area *a = open_area(engine, area);
    msg().D = a ? table_name_for_message(a) : std::string();
}

static_assert(kNoReport == kNoFunction);

// With has_env the handle is passed on and nothing is demanded of it. Otherwise handle 0 goes in
// with a demand for an instance, and report_missing chooses the InstanceReported form of that
// demand. The body travels as a function and its context, called inside enter_result.
int16_t enter_export(uint16_t engine, bool has_env, const ExportEntry &entry, ExportBody body) {
    Needs needs = has_env ? Needs::Nothing : entry.report_missing ? Needs::InstanceReported : Needs::Instance;
    Export e{entry.fn, needs, entry.reset, entry.inside_armed_point};
    return enter_result(has_env ? engine : 0, e, [&](Call &) { return body.call(body.context); });
}

void clear_result(uint16_t engine) {
    if (Instance *in = instance_of(engine))
        in->result = 0;
}

// Returns the current area's number, or -1 without an instance. The previous result survives
// unless clear is set.
int start_execution(uint16_t engine, bool clear) {
    Instance *in = instance_of(engine);
    if (!in)
        return -1;
    if (clear)
        in->result = 0;
    return in->current_area;
}

// The engine:: prefix is essential here and in the wrappers below that share a name with their
// target: unqualified, the call would find the wrapper itself and recurse.
void report(uint16_t engine, int16_t code, int fn) { engine::report(engine, code, fn); }
void report_without_instance(int fn) { engine::report_without_instance(fn); }
const char *string_text(int n) { return engine::string_text(n); }

unsigned char upper(unsigned char c) { return ansi_upper(c); }
unsigned char lower(unsigned char c) { return ansi_lower(c); }
void upper_in_place(char *s) { engine::upper_in_place(s); }
int16_t read_int(const char *text, int count) { return engine::read_int(text, count); }
int32_t date_to_days(const char *date8) { return engine::date_to_days(date8); }
void days_to_date(int32_t days, char *date8) { engine::days_to_date(days, date8); }

}  // namespace tess::engine::access

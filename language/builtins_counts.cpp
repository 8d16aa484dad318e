// COUNT, SUM and SUMFIELDS: records counted and numeric fields added up by
// a script.
//
// A condition is compiled once per call, with the area it is about
// selected (an environment in index mode binds field names as it
// compiles), into a code buffer of the routine's own, and run for each
// record inside the execution in progress: it shares the value stack and
// scratch area with the code that called the routine.  A record counts
// unless the condition yields a logical false.  A condition that does not
// compile is reported by the compiler and never run; the routine then
// counts nothing and gives 0.

#include <cstring>
#include <string>

#include "language/builtins.h"
#include "tessdb.h"

namespace tess::lang {

namespace {

constexpr uint16_t kConditionCode = 128;
// The longest condition text: the code buffer's size less its NUL, as the
// text was always copied.  A longer one is refused rather than cut, since
// a cut condition would count by another one: the compile's own report
// of a full code buffer (516) says so.
constexpr size_t kLongestCondition = kConditionCode - 1;

// A condition compiled for the current area.
class Condition {
public:
    explicit Condition(TessParserEnv *env) : env_(env) {}

    // False after the report when the text does not compile.
    bool compile(const std::string &text) {
        if (text.size() > kLongestCondition) {
            access::set_message_W(kConditionCode);
            access::report(env_->engine, engine::kErrCodeBufferFull, access::kReportCompile);
            return false;
        }
        const char *source = text.c_str();
        return DBPARSERCOMPILE(env_, &source, code_, kConditionCode) == 0;
    }

    // Runs the code on the current record: false only for a logical false.
    // Code with no value (an empty condition) yields no false either, and
    // the operands below it on the stack are the caller's.  What the run
    // left in the scratch area goes with its value.
    bool holds() {
        const uint16_t used = env_->scratch_used;
        const int16_t depth = env_->stack_count;
        bool yes = true;
        DBPARSERRUN(env_, code_);
        if (env_->stack_count > depth) {
            Held value(pop_item(env_));
            yes = value->type != 'L' || logical_of(*value);
        }
        env_->scratch_used = used;
        return yes;
    }

private:
    TessParserEnv *env_;
    char code_[kConditionCode] = {};
};

// The current area from its top to its end, calling visit on each record
// that condition (or null) holds for.  A move the engine fails (after its
// report) ends the walk where it is; false when not even the top was
// reached.
template <typename Visit>
bool walk(TessParserEnv *env, Condition *condition, Visit &&visit) {
    const uint16_t engine = env->engine;
    if (DBTOPDLL(engine) != 0)
        return false;
    while (!DBEOFDLL(engine)) {
        if (!condition || condition->holds())
            visit();
        if (DBSKIPDLL(engine, 1) != 0)
            break;
    }
    return true;
}

void count(TessParserEnv *env, double k, const std::string *text) {
    if (whole(k) < 1) {
        push_number(env, 0, 0);
        return;
    }
    InArea in(env, k);
    double n = 0;
    if (in.selected()) {
        Condition condition(env);
        if (!text || condition.compile(*text)) {
            if (walk(env, text ? &condition : nullptr, [&] { ++n; }))
                DBTOPDLL(env->engine);
        }
    }
    push_number(env, n, 0);
}

bool numeric(const access::FieldDesc &f) { return f.type == 'N' || f.type == 'R'; }

// The field a numeric field reference names; false for any other item.
bool numeric_field(TessParserEnv *env, const TessValueItem &item, access::FieldDesc *f) {
    return item.origin >= 0 && access::describe_field(env->engine, item.origin, item.index, f) && numeric(*f);
}

// The value of a numeric field in the area's record buffer, or in a
// record image of the area's layout.
double field_number(TessParserEnv *env, int area, int field, const access::FieldDesc &f, char *image = nullptr) {
    access::FieldPlace place = access::field_place(env->engine, area, field, image, image && env->buffer_arg != 0);
    if (!place.data || (f.type == 'R' && f.length < sizeof(double)))
        return 0;
    TessValueItem item{};
    item.type = f.type;
    item.data = place.data;
    item.length = static_cast<int16_t>(f.length);
    return number_of(env, item);
}

void sum(TessParserEnv *env, Held &field, const std::string *text) {
    access::FieldDesc f;
    if (!numeric_field(env, *field, &f)) {
        push_number(env, 0, 0);
        return;
    }
    const uint16_t engine = env->engine;
    const int area = field->origin;
    const int number = field->index;
    InArea in(env, area + 1);
    double total = 0;
    Condition condition(env);
    if (!text || condition.compile(*text)) {
        const int32_t start = DBEOFDLL(engine) ? 0 : DBRECNODLL(engine);
        // Read from the record buffer: the walk moves the table, not a
        // record image the execution may have been given.
        walk(env, text ? &condition : nullptr, [&] { total += field_number(env, area, number, f); });
        if (start > 0)
            DBGOTODLL(engine, start);
    }
    push_number(env, total, f.decimals);
}

}  // namespace

void bi_count1(TessParserEnv *env) { count(env, pop_number(env), nullptr); }

void bi_count2(TessParserEnv *env) {
    Held text = pop_text(env);
    std::string condition = name_text(*text);
    count(env, pop_number(env), &condition);
}

void bi_sum1(TessParserEnv *env) {
    Held field(pop_item(env));
    sum(env, field, nullptr);
}

void bi_sum2(TessParserEnv *env) {
    Held text = pop_text(env);
    std::string condition = name_text(*text);
    Held field(pop_item(env));
    sum(env, field, &condition);
}

// The numeric fields from f1 to f2 of the current record of their area.
void bi_sumfields(TessParserEnv *env) {
    Held last(pop_item(env));
    Held first(pop_item(env));
    access::FieldDesc f1, f2;
    const bool fields = first->origin >= 0 && last->origin == first->origin &&
                        access::describe_field(env->engine, first->origin, first->index, &f1) &&
                        access::describe_field(env->engine, last->origin, last->index, &f2) &&
                        first->index <= last->index;
    // The record the fields were read from: the execution's record image
    // for its area, else the area's record buffer.
    char *image = env->user_buffer && first->origin == env->user_area ? env->user_buffer : nullptr;
    double total = 0;
    if (fields) {
        for (int i = first->index; i <= last->index; ++i) {
            access::FieldDesc f;
            if (access::describe_field(env->engine, first->origin, i, &f) && numeric(f))
                total += field_number(env, first->origin, i, f, image);
        }
    }
    push_number(env, total, fields ? f1.decimals : 0);
}

}  // namespace tess::lang

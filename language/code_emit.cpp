// Writing code into the caller's buffer.  Every write is checked against
// the capacity first, so a full buffer is error 516 and never an overrun.
// Literals are emitted through the three DBPARSEROBJECT exports, which a
// host may also call while its compile callback runs.

#include <cstring>

#include "engine/record_access.h"
#include "language/compiler.h"
#include "language/exports.h"
#include "language/recovery.h"

namespace tess::lang {

namespace {

void need(TessParserEnv *env, size_t n) {
    if (!env->code || env->cs.code_length + n > env->cs.code_capacity) {
        access::set_message_W(env->cs.code_capacity);
        raise(engine::kErrCodeBufferFull);
    }
}

void write_u16(TessParserEnv *env, uint16_t pos, uint16_t v) {
    env->code[pos] = static_cast<unsigned char>(v & 0xFF);
    env->code[pos + 1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

void emit_byte(TessParserEnv *env, uint8_t b) {
    need(env, 1);
    env->code[env->cs.code_length++] = b;
}

void emit_u16(TessParserEnv *env, uint16_t v) {
    need(env, 2);
    write_u16(env, env->cs.code_length, v);
    env->cs.code_length += 2;
}

void emit_name(TessParserEnv *env, const char *name) {
    size_t n = std::strlen(name) + 1;
    need(env, n);
    std::memcpy(env->code + env->cs.code_length, name, n);
    env->cs.code_length = static_cast<uint16_t>(env->cs.code_length + n);
}

uint16_t read_u16(const TessParserEnv *env, uint16_t pos) {
    return static_cast<uint16_t>(env->code[pos] | (env->code[pos + 1] << 8));
}

uint16_t emit_jump(TessParserEnv *env, uint8_t op, uint16_t link) {
    emit_byte(env, op);
    uint16_t pos = env->cs.code_length;
    emit_u16(env, link);
    return pos;
}

void patch_jump(TessParserEnv *env, uint16_t pos, uint16_t target) {
    int offset = static_cast<int>(target) - static_cast<int>(pos);
    // A buffer beyond 32 KB could hold a jump that its operand cannot
    // express.
    if (offset < INT16_MIN || offset > INT16_MAX) {
        access::set_message_W(env->cs.code_capacity);
        raise(engine::kErrCodeBufferFull);
    }
    write_u16(env, pos, static_cast<uint16_t>(static_cast<int16_t>(offset)));
}

void patch_chain(TessParserEnv *env, uint16_t chain, uint16_t target) {
    while (chain) {
        uint16_t next = read_u16(env, chain);
        patch_jump(env, chain, target);
        chain = next;
    }
}

void emit_constant(TessParserEnv *env, char type, uint8_t length, uint8_t decimals, const void *data) {
    need(env, 4u + length);
    emit_byte(env, kPushConst);
    emit_byte(env, static_cast<uint8_t>(type));
    emit_byte(env, length);
    emit_byte(env, decimals);
    if (length)
        std::memcpy(env->code + env->cs.code_length, data, length);
    env->cs.code_length = static_cast<uint16_t>(env->cs.code_length + length);
}

void emit_number(TessParserEnv *env, double value, int decimals) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char le[8];
    for (int i = 0; i < 8; ++i)
        le[i] = static_cast<unsigned char>(bits >> (8 * i));
    emit_constant(env, 'R', 8, static_cast<uint8_t>(decimals), le);
}

void emit_string(TessParserEnv *env, const char *text, int length) {
    // The length byte is read back as a signed value.
    if (length < 0 || length >= kTokenBytes)
        fail_at_token(env, engine::kErrKeyExpression);
    emit_constant(env, 'C', static_cast<uint8_t>(length), 0, text);
}

void emit_logical(TessParserEnv *env, char letter) { emit_constant(env, 'L', 1, 0, &letter); }

void emit_empty(TessParserEnv *env) { emit_constant(env, 'C', 0, 0, nullptr); }

void emit_declarations(TessParserEnv *env, uint8_t op, const std::vector<std::string> &names) {
    for (size_t i = names.size(); i-- > 0;) {
        if (i + 1 != names.size())
            emit_byte(env, kDrop);
        uint16_t link = emit_jump(env, op, env->cs.local_chain);
        env->cs.local_chain = link;
        emit_name(env, names[i].c_str());
    }
}

void emit_delvars(TessParserEnv *env, uint16_t stop) {
    for (uint16_t p = env->cs.local_chain; p && p != stop; p = read_u16(env, p)) {
        // Copy the name out first: emitting may not alias what it reads.
        char name[kVarNameChars + 1] = {};
        std::strncpy(name, reinterpret_cast<const char *>(env->code + p + 2), kVarNameChars);
        emit_byte(env, kDelVar);
        emit_name(env, name);
    }
}

}  // namespace tess::lang

using namespace tess::lang;

namespace {

// The constants go into the code of the compile in progress; outside one
// they report as the compile's errors.
constexpr access::ExportEntry kOnCompile{access::kReportCompile, false, false};

}  // namespace

extern "C" {

TESS_API void DBPARSEROBJECTNUMBER(TessParserEnv *env, double value, int16_t decimals) {
    on_env_void(env, kOnCompile, [&] { emit_number(env, value, decimals < 0 ? 0 : decimals); });
}

TESS_API void DBPARSEROBJECTLOGICAL(TessParserEnv *env, const char *logical) {
    on_env_void(env, kOnCompile,
                [&] { emit_logical(env, logical && (*logical == 'T' || *logical == 't') ? 'T' : 'F'); });
}

TESS_API void DBPARSEROBJECTSTRING(TessParserEnv *env, const char *text, int16_t length) {
    on_env_void(env, kOnCompile, [&] { emit_string(env, text ? text : "", text ? length : 0); });
}

}  // extern "C"

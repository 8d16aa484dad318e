// Building index files: DBINDEXDLL makes a new index for a key expression
// and attaches it, DBREINDEXDLL rebuilds every attached index in place.
// Both run one build: the key compiled, a work file created beside the
// index with its header and empty root, the keys of every record
// generated in one sequential pass and sorted (ntx_sort.h), and the tree
// built bottom-up from the sorted items (ntx_build.cpp).
//
// The work file takes the index's name only when it is complete: it is
// committed to disk and renamed over the index, so that a build killed at
// any moment leaves the old index whole (or no index where there was
// none), never a short one that opens cleanly.  A key that does not
// compile fails before any file is created.  Any later failure removes
// the work file and leaves an existing index as it was; the temporary
// files of the sort never outlive the build either, even when an error
// report unwinds through it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/convert.h"
#include "engine/files.h"
#include "engine/navigation.h"
#include "engine/ntx_build.h"
#include "engine/ntx_sort.h"
#include "engine/relations.h"
#include "engine/structure.h"
#include "engine/table.h"
#include "language/key_evaluator.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

// What one read of the key generation's pass takes from the table: enough
// to read at the speed of the file, little beside the sort's blocks.
constexpr size_t kBuildReadBytes = 1024 * 1024;

// Compiles the key of x and fills the header with the key size and
// decimals of its value.  0, 20, 36, 47, 104 or the compiler's code.
int16_t compile_new_key(Instance *in, Area *a, Index *x, const std::string &expression) {
    init_new_header(x, expression, 1, 0);  // the expression, for the compile to read
    char type = 'C';
    int size = 0;
    int decimals = 0;
    int16_t rc = compile_key_shape(in, a, x, &type, &size, &decimals);
    if (rc)
        return rc;
    init_new_header(x, expression, size, decimals);
    rc = decode_header(x);
    if (!rc)
        x->key_type = type;
    return rc;
}

// Settings that a build changes, put back however it ends.
struct BuildSettings {
    Instance *in;
    int16_t exclusive;
    int16_t index_mode = 0;
    bool have_env = false;

    explicit BuildSettings(Instance *instance) : in(instance), exclusive(instance->exclusive) {
        in->shared = 0;
        index_mode = lang::exchange_index_mode(in->parser_env, 1);
        have_env = index_mode >= 0;
    }
    ~BuildSettings() {
        in->exclusive = exclusive;
        in->shared = in->shared_copy;
        if (have_env)
            lang::exchange_index_mode(in->parser_env, index_mode);
    }
    BuildSettings(const BuildSettings &) = delete;
    BuildSettings &operator=(const BuildSettings &) = delete;
};

// The work file of a build, removed unless it has been renamed over the
// index (target: the index's qualified name).
struct NewFile {
    std::string name;
    std::string target;
    bool keep = false;
    ~NewFile() {
        if (!keep && !name.empty())
            platform::file_remove(name);
    }
};

// The start of a build: the key compiled, the work file created beside
// the index with its header and an empty root page.
int16_t create_index_file(Instance *in, Area *a, const std::string &name, const std::string &expression,
                          NewFile *file) {
    IndexPtr x(new Index);
    x->engine = in->handle;
    x->file.name = name;
    int16_t rc = compile_new_key(in, a, x.get(), expression);
    if (rc)
        return rc;

    // An existing file is replaced only when nobody has it open.
    int fd = share_open(in, name, TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE, nullptr, nullptr);
    if (fd >= 0) {
        platform::file_close(fd);
    } else if (fd == -platform::kErrAccessDenied || fd == -platform::kErrSharing) {
        msg().I = name.substr(0, 64);
        return kErrIndexInUse;
    }
    file->target = platform::qualified_name(name);
    fd = platform::temp_file(file->target.substr(0, platform::base_name_start(file->target)), file->name);
    if (fd < 0) {
        file->name.clear();
        msg().I = name.substr(0, 64);
        return kErrIndexCreate;
    }
    x->file.fd = fd;
    x->file.name = file->name;
    x->file.open_mode = TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE;
    stamp(in, &x->file);
    x->next_page = kNtxPageSize;
    {
        PageRef root;
        rc = new_page(in, x.get(), &root);
        if (!rc && root.offset() != header_root(x.get()))
            rc = kErrRead;
    }
    if (!rc)
        x->header_changed = true;
    int16_t cc = close_index(in, x.get());
    return rc ? rc : cc;
}

// The body of a build: every record's key sorted and poured into the
// tree of the open index x (the work file of the index named target).
int16_t fill_index(Instance *in, Area *a, Index *x, const std::string &target) {
    KeySort sort;
    SortSetup setup;
    setup.key_size = x->key_size;
    setup.block_bytes = sort_block_bytes();
    setup.total = a->record_count;
    setup.source = table_name_for_message(a);
    setup.target = target.substr(0, 64);
    int16_t rc = sort_start(&sort, in, setup);
    if (rc)
        return rc;

    size_t length = a->record_length;
    // The table is read in runs of records of at most a block; a small
    // table in one read of its size.
    size_t per_read = length ? setup.block_bytes / length : 0;
    per_read = std::min<size_t>(per_read, std::max<size_t>(kBuildReadBytes / std::max<size_t>(length, 1), 1));
    per_read = std::min<size_t>(per_read, std::max<uint32_t>(a->record_count, 1));
    std::vector<char> buffer;
    std::vector<char> image(length + 1, '\0');
    if (per_read == 0)
        return kErrNoMemory;
    try {
        buffer.resize(per_read * length);
    } catch (const std::bad_alloc &) {
        return kErrNoMemory;
    }

    bool local = x->numeric_field && in->local_numbers;
    unsigned char key[kNtxMaxKeySize];
    uint32_t record = 0;
    int64_t offset = a->header_length;
    // The parser environment is locked and in index mode once for all
    // the keys, not again for each.
    lang::KeySession keys(in->parser_env);
    while (record < a->record_count) {
        int fd = use_file(in, &a->file);
        size_t want = std::min<uint64_t>(per_read, a->record_count - record) * length;
        long got = fd < 0 ? -1 : platform::file_read_at(fd, offset, buffer.data(), want);
        if (got < static_cast<long>(length))
            break;
        size_t records = static_cast<size_t>(got) / length;
        offset += static_cast<int64_t>(records * length);
        for (size_t i = 0; i < records; ++i) {
            std::memcpy(image.data(), buffer.data() + i * length, length);
            ++record;
            // Keys are built from the record as the engine holds it in
            // memory, numbers in local form, so that they equal the keys
            // that record changes put in.
            if (local)
                for (const Field &f : a->fields)
                    if (f.type == 'N')
                        stored_to_local(image.data() + f.offset, f.length);
            if (!a->relations.empty()) {
                std::memcpy(a->record.data(), image.data(), length);
                update_relations(in, a);
            }
            if ((rc = build_key(in, a, x, image.data(), false, key)) != 0 || (rc = sort_add(&sort, record, key)) != 0)
                return rc;
        }
    }
    if ((rc = sort_finish(&sort)) != 0)
        return rc;

    TreeBuild tree;
    if ((rc = tree_start(&tree, in, x, a->record_count)) != 0)
        return rc;
    rc = sort_deliver(&sort, [&tree](const unsigned char *item) { return tree_add(&tree, item); });
    int16_t fc = tree_finish(&tree);
    sort_end(&sort);
    return rc ? rc : fc;
}

}  // namespace

int16_t build_index(Instance *in, Area *a, const std::string &name, const std::string &expression,
                    std::string *qualified) {
    BuildSettings settings(in);
    NewFile file;
    int16_t rc = create_index_file(in, a, name, expression, &file);
    if (rc)
        return rc;
    if (a->record_count > 0) {
        in->exclusive = 1;
        IndexPtr x;
        rc = open_index(in, a, file.name, &x);
        if (!rc) {
            IndexOp op(in, x.get());
            rc = op.start();
            if (!rc)
                rc = fill_index(in, a, x.get(), file.target);
        }
        if (x) {
            int16_t cc = close_index(in, x.get());
            if (!rc)
                rc = cc;
        }
        if (rc)
            return rc;
    }
    // Whole and on disk before it takes the index's name.
    int fd = share_open(in, file.name, TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE, nullptr, nullptr);
    bool placed = fd >= 0 && commit_and_rename(fd, file.name, file.target);
    if (fd >= 0)
        platform::file_close(fd);
    if (!placed) {
        msg().I = file.target.substr(0, 64);
        return kErrIndexWrite;
    }
    file.keep = true;
    if (qualified)
        *qualified = file.target;
    return 0;
}

}  // namespace tess::engine

using namespace tess::engine;
namespace platform = tess::platform;

namespace {}  // namespace

extern "C" {

TESS_API int16_t DBINDEXDLL(uint16_t engine, const char *name, const char *expression) {
    return enter_result(engine, {kFnIndex, Needs::Area}, [&](Call &c) -> int16_t {
        Instance *in = c.in;
        Area *a = c.a;
        if (int16_t rc = detach_indexes(in, a))
            return rc;
        if (!name || !*name) {
            msg().I.clear();
            return kErrIndexCreate;
        }
        if (in->shared)
            recompute_count(in, a);
        std::string text = expression ? expression : "";
        text.resize(std::min<size_t>(text.size(), kNtxExprSize - 1));
        std::string qualified;
        int16_t rc = build_index(in, a, engine_file_name(engine, name, ".ntx"), text, &qualified);
        if (rc)
            return rc;
        IndexPtr x;
        if ((rc = open_index(in, a, qualified, &x)) != 0)
            return rc;
        a->indexes.push_back(std::move(x));
        a->indexes_open = true;
        a->order_active = true;
        a->order = 0;
        return go_top(in, a);
    });
}

TESS_API int16_t DBREINDEXDLL(uint16_t engine) {
    return enter_result(engine, {kFnReindex, Needs::Area}, [](Call &c) -> int16_t {
        Instance *in = c.in;
        Area *a = c.a;
        if (int16_t rc = flush(in, a))
            return rc;
        if (a->indexes.empty())
            return kOk;
        if (in->shared)
            recompute_count(in, a);
        int16_t rc = kOk;
        for (IndexPtr &entry : a->indexes) {
            const char *text = reinterpret_cast<const char *>(entry->header + 22);
            std::string expression(text, strnlen(text, kNtxExprSize - 1));
            std::string name = entry->file.name;
            if ((rc = close_index(in, entry.get())) != 0)
                break;
            std::string qualified;
            if ((rc = build_index(in, a, name, expression, &qualified)) != 0)
                break;
            IndexPtr fresh;
            if ((rc = open_index(in, a, qualified, &fresh)) != 0)
                break;
            fresh->range_length = entry->range_length;
            fresh->low = std::move(entry->low);
            fresh->high = std::move(entry->high);
            entry = std::move(fresh);
        }
        if (rc) {
            // The indexes after a failed one are closed and the failed one
            // may be gone: the area goes on in natural order rather than
            // through a list that names files it cannot use.
            detach_indexes(in, a);
            return rc;
        }
        return go_top(in, a);
    });
}

}  // extern "C"

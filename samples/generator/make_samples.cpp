// Makes the sample environment: three related tables with their indexes
// and a memo file, and the environment file that browses them, all from
// fixed data, so that every run writes the same bytes.
//
//   make_samples DIRECTORY
//
//   ORDERS.DBF    500 orders, indexed by ORDERNO; each names a customer
//                 and a product
//   CUSTOMER.DBF  200 customers, indexed by CUSTNO, with notes in
//                 CUSTOMER.DBT
//   PRODUCTS.DBF   60 products, indexed by PRODNO
//   SAMPLE.TPR    the three as main databases: orders first, related to
//                 their customer and their product, which come later in
//                 the list; columns and fonts set
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/environment/environment_file.h"
#include "platform/platform.h"
#include "tessdb.h"

namespace {

using tess::app::ColumnEntry;
using tess::app::DatabaseEntry;
using tess::app::Environment;

constexpr int kCustomers = 200;
constexpr int kProducts = 60;
constexpr int kOrders = 500;
// The known orders name customers by number: 1004 is entry 3 of kKnownCustomers, Dunmore Textiles.
// Changing this base or the order of those entries means changing kKnownOrders as well.
constexpr int kFirstCustomer = 1001;
constexpr int kFirstProduct = 101;
constexpr int kFirstOrder = 50001;

// The header's date of last change: the engine writes today's, the
// samples keep one of their own (year - 1900, month, day at bytes 1-3).
constexpr uint8_t kHeaderDate[3] = {94, 6, 30};
constexpr long kHeaderDateOffset = 1;

// A fixed sequence of numbers (a linear congruential generator), so that
// the data look varied and come out the same every time.
struct Sequence {
    // Each table starts a Sequence with a state of its own, so a change in the draws for one table
    // leaves the data of the other two as they are.
    uint32_t state = 20240611;
    uint32_t next(uint32_t bound) {
        // The state wraps modulo 2^32. The low eight bits are dropped because they repeat after
        // short periods in a generator of this kind. The result lies in 0 .. bound - 1, and bound
        // must not be 0.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    }
};

const char *const kFirstWords[] = {"Abbott", "Birchwood", "Cobalt",  "Dunmore", "Elmhurst", "Fairfax", "Granite",
                                   "Harbor", "Ironside",  "Juniper", "Kestrel", "Linden",   "Maple",   "Northgate",
                                   "Oakley", "Pinecrest", "Quarry",  "Redwood", "Silver",   "Thornton"};
const char *const kTrades[] = {"Hardware", "Bakery",   "Printing", "Textiles", "Garage", "Books",
                               "Pharmacy", "Builders", "Florist",  "Dairy",    "Optics", "Joinery"};
const char *const kCities[] = {"Springfield", "Riverton", "Lakeside", "Fairview",   "Greenville",
                               "Hillcrest",   "Oakdale",  "Westport", "Brookfield", "Millbrook"};
// products() and orders() both pick from this list by product number modulo its length, which
// keeps an order's note in step with the product's name.
const char *const kProductWords[] = {"Hinges",  "Screws", "Letterheads", "Envelopes", "Paint",    "Brushes",  "Flour",
                                     "Yeast",   "Cotton", "Wool",        "Lenses",    "Frames",   "Varnish",  "Dowels",
                                     "Ribbons", "Labels", "Tiles",       "Nails",     "Adhesive", "Sandpaper"};
const char *const kProductKinds[] = {"small", "large", "boxed", "bulk", "premium", "standard"};
const char *const kNotes[] = {
    "Pays within ten days; prefers delivery in the morning.",
    "Ask for the purchasing office before sending samples.",
    "Seasonal customer: most orders come before the holidays.",
    "Has a standing order each month; call if an item is short.",
    "New contact since spring. Send the catalogue again.",
};

// The first customers and orders are those of the program's quick start.
struct Customer {
    std::string name, city, since;
    bool active;
    // Text with two decimals, as money() makes it, ready for put().
    std::string balance;
};
const Customer kKnownCustomers[] = {
    {"Abbott Hardware", "Springfield", "19910314", true, "1520.75"},
    {"Birchwood Bakery", "Riverton", "19920701", true, "0.00"},
    {"Cobalt Printing", "Lakeside", "19930215", false, "310.40"},
    {"Dunmore Textiles", "Fairview", "19930920", true, "2875.00"},
    {"Elmhurst Garage", "Greenville", "19940110", true, "96.20"},
};
struct Order {
    int customer;
    const char *ordered;
    const char *amount;
    const char *note;
};
const Order kKnownOrders[] = {
    {1001, "19940602", "240.00", "Hinges and screws"},
    {1004, "19940603", "1210.50", "Letterheads, 5000"},
    {1002, "19940603", "88.90", "Flour, two sacks"},
    {1001, "19940606", "415.25", "Paint and brushes"},
};

std::string number(long value) { return std::to_string(value); }

// Works in whole cents, so no rounding enters: 152075 gives 1520.75 and 5 gives 0.05. The callers
// pass only amounts of zero or more; a negative remainder would print a minus sign of its own
// after the point.
std::string money(long cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
    return text;
}

// A day of 1990 to 1994 as YYYYMMDD.
std::string date(Sequence &s) {
    // Eight digits and the terminating zero fill the buffer exactly. The day stops at 28, so that
    // it exists in every month.
    char text[9];
    std::snprintf(text, sizeof text, "%04u%02u%02u", 1990 + s.next(5), 1 + s.next(12), 1 + s.next(28));
    return text;
}

// Owns one engine for the whole run. make() opens it and the destructor ends it, also after a
// failure half way; copying is deleted because two objects would end the same engine. Each table
// passes through create(), one put() for each record, and finish(), which closes it before the
// next is made.
class Maker {
public:
    explicit Maker(std::string dir) : dir_(std::move(dir)) {}
    ~Maker() {
        if (engine_)
            DBTHEENDDLL(&engine_);
    }
    Maker(const Maker &) = delete;
    Maker &operator=(const Maker &) = delete;

    bool make() {
        // Stored number forms whatever the profile says; no boxes.
        if (DBINITDLL(4, 0, 0, 0, 20, 0, 0, &engine_) != 0 || !tess::platform::set_current_directory(dir_))
            return failed("the engine or the directory");
        // Stops at the first step that fails, so the environment file is written only once all
        // three tables and their indexes are done. The steps use bare file names and therefore
        // need the directory made current above.
        return customers() && products() && orders() && environment();
    }

private:
    // Returns false every time, so that a caller can report and give up in one statement. It asks
    // the engine for its result at this moment, so call it before any further engine call; without
    // an engine it prints 0.
    bool failed(const std::string &what) {
        std::fprintf(stderr, "make_samples: %s failed (engine result %d)\n", what.c_str(),
                     engine_ ? DBGETRESULTDLL(engine_) : 0);
        return false;
    }

    // Opens the table it has just created, because the calls in put() and finish() name no table
    // and work on the open one.
    bool create(const char *table, const char *structure) {
        if (DBCREATEDLL(engine_, table, structure) != 0 || DBUSEDLL(engine_, table) != 0)
            return failed(table);
        return true;
    }

    // Values go to the fields by position, counted from 0 in the order of the structure. Fields at
    // the end may be left out, as customers() does with its memo.
    bool put(const std::vector<std::string> &values) {
        if (DBAPPENDDLL(engine_) != 0)
            return failed("append");
        for (size_t f = 0; f < values.size(); ++f) {
            // The stored form of a number is right-aligned in its field.
            std::string text = values[f];
            // For a numeric field of width 6, "1001" becomes two blanks and "1001". Text that
            // already fills the width, and text for other field types, goes in as it is.
            const int16_t width = DBLDLL(engine_, int16_t(f));
            if (DBTYPEDLL(engine_, int16_t(f)) == 'N' && int(text.size()) < width)
                text.insert(0, size_t(width) - text.size(), ' ');
            if (DBREPLACEDLL(engine_, int16_t(f), text.c_str()) != 0)
                return failed("field " + std::to_string(f));
        }
        return true;
    }

    // Builds the index, closes the table and gives it the samples' date.
    bool finish(const char *table, const char *index, const char *key) {
        // Runs while the table is still open and after its last record was added, so the index
        // covers them all.
        if (DBINDEXDLL(engine_, index, key) != 0)
            return failed(index);
        // The table has to be closed before its header is patched, or the engine could still write
        // today's date over the new bytes.
        DBUSEDLL(engine_, "");
        // "r+b" changes bytes in place; a mode starting with "w" would empty the table.
        std::FILE *f = std::fopen(table, "r+b");
        if (!f || std::fseek(f, kHeaderDateOffset, SEEK_SET) != 0 ||
            std::fwrite(kHeaderDate, 1, sizeof kHeaderDate, f) != sizeof kHeaderDate) {
            if (f)
                std::fclose(f);
            return failed(std::string("dating ") + table);
        }
        // The three bytes may still sit in the stream's buffer, so a failed write can first show
        // when the file is closed.
        return std::fclose(f) == 0;
    }

    bool customers() {
        if (!create("CUSTOMER.DBF", "CUSTNO N 6 NAME C 30 CITY C 20 SINCE D ACTIVE L BALANCE N 10 2 NOTES M"))
            return false;
        Sequence s;
        // The memo is the one field set outside put(), hence the lookup of its number by name.
        const int16_t notes = DBFIELDDLL(engine_, "NOTES");
        for (int i = 0; i < kCustomers; ++i) {
            Customer c;
            if (i < int(std::size(kKnownCustomers))) {
                c = kKnownCustomers[i];
            } else {
                c.name = std::string(kFirstWords[s.next(std::size(kFirstWords))]) + " " +
                         kTrades[s.next(std::size(kTrades))];
                c.city = kCities[s.next(std::size(kCities))];
                c.since = date(s);
                // False for one value in five, so about four customers in five are active.
                c.active = s.next(5) != 0;
                c.balance = money(long(s.next(500000)));
            }
            // Six values for seven fields: the memo is filled below, in the record just appended.
            if (!put({number(kFirstCustomer + i), c.name, c.city, c.since, c.active ? "T" : "F", c.balance}))
                return false;
            // Every third customer has a note, some of two paragraphs.
            if (i % 3 == 0) {
                std::string note = kNotes[s.next(std::size(kNotes))];
                // Within every third customer, an even i means every sixth: 1001 and 1007 get two
                // paragraphs, 1004 only one. The two draws are independent, so both paragraphs may
                // be the same text.
                if (i % 2 == 0)
                    note += "\r\n" + std::string(kNotes[s.next(std::size(kNotes))]);
                if (DBSETMEMFIELDDLL(engine_, notes, note.data(), int32_t(note.size())) != 0)
                    return failed("note");
            }
        }
        return finish("CUSTOMER.DBF", "CUSTNO.NTX", "CUSTNO");
    }

    bool products() {
        if (!create("PRODUCTS.DBF", "PRODNO N 6 NAME C 30 UNIT C 10 PRICE N 9 2 STOCK N 6"))
            return false;
        Sequence s;
        s.state = 777;
        for (int i = 0; i < kProducts; ++i) {
            // The word repeats every 20 products while the kind moves on with each round. For i =
            // 45 the word is entry 5, "Brushes", and the kind is entry 2 plus a draw of 0 to 2:
            // boxed, bulk or premium.
            const std::string name =
                std::string(kProductWords[i % std::size(kProductWords)]) + ", " +
                kProductKinds[(i / std::size(kProductWords) + s.next(3)) % std::size(kProductKinds)];
            const char *unit = i % 4 == 0 ? "box" : i % 4 == 1 ? "piece" : i % 4 == 2 ? "kg" : "pack";
            // Prices run from 1.50 to 201.49. A braced list is evaluated from left to right, so
            // the price is always drawn before the stock.
            if (!put({number(kFirstProduct + i), name, unit, money(long(150 + s.next(20000))),
                      number(long(s.next(900)))}))
                return false;
        }
        return finish("PRODUCTS.DBF", "PRODNO.NTX", "PRODNO");
    }

    bool orders() {
        if (!create("ORDERS.DBF", "ORDERNO N 8 CUSTNO N 6 PRODNO N 6 ORDERED D QTY N 4 AMOUNT N 10 2 NOTE C 40"))
            return false;
        Sequence s;
        s.state = 4242;
        for (int i = 0; i < kOrders; ++i) {
            // Drawn ahead of the branch, so known orders take these two from the sequence as well;
            // their customer, date, amount and note are fixed.
            const int product = kFirstProduct + int(s.next(kProducts));
            const int quantity = 1 + int(s.next(40));
            std::vector<std::string> r;
            if (i < int(std::size(kKnownOrders))) {
                const Order &o = kKnownOrders[i];
                r = {number(kFirstOrder + i), number(o.customer), number(product), o.ordered,
                     number(quantity),        o.amount,           o.note};
            } else {
                // Ninety orders go to a month and four to a day: i = 4 gives 19940602, i = 89
                // gives 19940623 and i = 499 gives 19941113. More than 630 orders would run past
                // December.
                char day[9];
                // Orders follow one another from June 1994 on.
                std::snprintf(day, sizeof day, "1994%02d%02d", 6 + i / 90, 1 + (i % 90) / 4);
                // The customer is drawn from the range customers() fills, so the relation finds a
                // record. The amount is the quantity times a freshly drawn price, not the one
                // stored in PRODUCTS.DBF. Product 125 has index 24, hence word 4, "Paint"; about
                // one note in three adds ", urgent".
                r = {number(kFirstOrder + i),
                     number(kFirstCustomer + int(s.next(kCustomers))),
                     number(product),
                     day,
                     number(quantity),
                     money(long(quantity) * long(150 + s.next(20000))),
                     std::string(kProductWords[(product - kFirstProduct) % std::size(kProductWords)]) +
                         (s.next(3) == 0 ? ", urgent" : "")};
            }
            if (!put(r))
                return false;
        }
        return finish("ORDERS.DBF", "ORDERNO.NTX", "ORDERNO");
    }

    static ColumnEntry column(const char *expression, const char *heading, char alignment, uint16_t width = 0) {
        ColumnEntry c;
        tess::app::set_text(c.expression, std::string(expression));
        // The heading is stored with quotation marks around it, while the expression above goes in
        // bare.
        tess::app::set_text(c.heading, "\"" + std::string(heading) + "\"");
        c.alignment = alignment;
        c.width = width;
        return c;
    }

    static DatabaseEntry database(const char *table, const char *alias, const char *caption, const char *index,
                                  const char *key) {
        DatabaseEntry db;
        db.table.set(table);
        db.alias.set(alias);
        db.caption.set(caption);
        // Set for the related tables too, so all three are main databases.
        db.main = 1;
        tess::app::IndexEntry x;
        x.file_name.set(index);
        x.key.set(key);
        db.indexes.push_back(x);
        return db;
    }

    static void font(DatabaseEntry &db, const char *face, uint16_t size, uint16_t style) {
        db.font_face.set(face);
        db.font_size = size;
        db.font_style = style;
    }

    bool environment() {
        Environment env;
        DatabaseEntry orders = database("ORDERS.DBF", "ORDERS", "Orders", "ORDERNO.NTX", "ORDERNO");
        // These must equal the aliases given to the two databases below, which join the list only
        // after the orders.
        for (const char *target : {"CUSTOMER", "PRODUCTS"}) {
            tess::app::RelationEntry r;
            r.target_alias.set(target);
            // The comparison goes through std::string because == on two char pointers would
            // compare addresses, not letters. The expression is the field of ORDERS that holds the
            // target's number.
            r.expression.set(std::string(target) == "CUSTOMER" ? "CUSTNO" : "PRODNO");
            orders.relations.push_back(r);
        }
        orders.columns = {
            column("Orderno", "Order", 'R'),      column("Ordered", "Date", 'R'), column("Custno", "Customer", 'R'),
            column("Prodno", "Product", 'R'),     column("Qty", "Qty", 'R'),      column("Amount", "Amount", 'R'),
            column("Trim(Note)", "Note", 'L', 30)};
        font(orders, "DejaVu Sans", 10, 0);
        env.databases.push_back(orders);

        DatabaseEntry customers = database("CUSTOMER.DBF", "CUSTOMER", "Customer of the order", "CUSTNO.NTX", "CUSTNO");
        customers.columns = {column("Custno", "No.", 'R'),      column("Name", "Name", 'L'),
                             column("City", "City", 'L'),       column("Active", "Active", 'C'),
                             column("Balance", "Balance", 'R'), column("Notes", "Notes", 'L', 40)};
        font(customers, "DejaVu Serif", 11, 0);
        env.databases.push_back(customers);

        // Gets a font and an index but, unlike the other two, no columns.
        DatabaseEntry products = database("PRODUCTS.DBF", "PRODUCTS", "Product of the order", "PRODNO.NTX", "PRODNO");
        font(products, "DejaVu Sans Mono", 10, 1);
        env.databases.push_back(products);

        tess::app::EnvironmentFileState state;
        state.untitled = "(Untitled)";
        state.name = state.untitled;
        // Success is 1 here, whereas the engine calls above report it with 0.
        if (tess::app::save_environment(env, state, {}, "SAMPLE.TPR", true) != 1)
            return failed("SAMPLE.TPR");
        return true;
    }

    std::string dir_;
    // 0 until DBINITDLL fills it in; the destructor and failed() take 0 to mean that there is no
    // engine to call.
    uint16_t engine_ = 0;
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples DIRECTORY\n");
        return 2;
    }
    Maker maker(argv[1]);
    // Exit status 1 means that a step failed and 2, above, a wrong call. The status is settled
    // before maker is destroyed, so the engine ends after the last file is written.
    return maker.make() ? 0 : 1;
}

/*
 * tessdb.h - the exported interface of the Tessary table engine and
 * expression language.
 *
 * Handles are 16-bit numbers, area and field numbers are 16-bit, record
 * numbers and counts are 32-bit: the widths the tables' callers have always
 * passed.  Strings are NUL-terminated
 * unless a length is passed.  Every operation leaves a result code in the
 * engine instance (DBGETRESULTDLL); 0 is success, any other value is the
 * number of a string of the engine's string table.
 */
#ifndef TESSDB_H
#define TESSDB_H

#include <stdint.h>

#if defined(TESS_STATIC)
#define TESS_API
#else
#define TESS_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------
 * Open modes for DBSHAREOPENDLL and the platform's file opener: access in
 * the low bits, the share mode in bits 4 to 6, create in bit 12.
 * ------------------------------------------------------------------- */
#define TESS_OF_READ 0x0000
#define TESS_OF_WRITE 0x0001
#define TESS_OF_READWRITE 0x0002
#define TESS_OF_SHARE_COMPAT 0x0000
#define TESS_OF_SHARE_EXCLUSIVE 0x0010
#define TESS_OF_SHARE_DENY_WRITE 0x0020
#define TESS_OF_SHARE_DENY_READ 0x0030
#define TESS_OF_SHARE_DENY_NONE 0x0040
#define TESS_OF_CREATE 0x1000

/* Message-box styles and answers used by the library's UI services. */
#define TESS_MB_OK 0x0000
#define TESS_MB_OKCANCEL 0x0001
#define TESS_MB_ABORTRETRYIGNORE 0x0002
#define TESS_MB_YESNOCANCEL 0x0003
#define TESS_MB_YESNO 0x0004
#define TESS_MB_RETRYCANCEL 0x0005
#define TESS_MB_ICONHAND 0x0010
#define TESS_MB_ICONQUESTION 0x0020
#define TESS_MB_ICONEXCLAMATION 0x0030
#define TESS_MB_ICONASTERISK 0x0040
#define TESS_MB_DEFBUTTON2 0x0100
#define TESS_MB_DEFBUTTON3 0x0200

#define TESS_IDOK 1
#define TESS_IDCANCEL 2
#define TESS_IDABORT 3
#define TESS_IDRETRY 4
#define TESS_IDIGNORE 5
#define TESS_IDYES 6
#define TESS_IDNO 7

/* ---------------------------------------------------------------------
 * UI services of the library: the error report's message box, the lock
 * message, the progress window and the waiting cursor.  The library starts with a headless
 * table (messages on stderr, answers set beforehand); the desktop program
 * installs its own with TESSSETUIDLL.
 * ------------------------------------------------------------------- */
typedef struct TessUiServices {
    /* Shows text under caption with the TESS_MB_ style; returns TESS_ID. */
    int (*messageBox)(uint16_t owner, const char *text, const char *caption, unsigned style);
    /* The progress window: opened with its texts, a bar that is filled
     * from one pixel column to another, and closed again.  total is the
     * text shown as the total number of records. */
    void *(*progressOpen)(uint16_t owner, const char *caption, const char *source, const char *target,
                          const char *message, const char *total);
    int (*progressBarWidth)(void *window);
    void (*progressFill)(void *window, int from, int to);
    void (*progressClear)(void *window);
    void (*progressTexts)(void *window, const char *message, const char *total);
    void (*progressClose)(void *window);
    /* The waiting cursor over the whole program while on is non-zero, for
     * work that shows no progress window; calls nest. */
    void (*waitCursor)(int on);
} TessUiServices;

/* Installs a table of UI services (null restores the headless one);
 * returns the previous table. */
TESS_API const TessUiServices *TESSSETUIDLL(const TessUiServices *services);
/* Headless answers: queued answers are used first, oldest first; when the
 * queue is empty a box gets the default answer (0: its first button). */
TESS_API void TESSPUSHANSWERDLL(int16_t answer);
TESS_API void TESSSETDEFAULTANSWERDLL(int16_t answer);
/* Copies the text of the last message box the headless table showed
 * (caption, newline, text) into buf; returns its length. */
TESS_API int16_t TESSLASTMESSAGEDLL(char *buf, int16_t size);

/* ---------------------------------------------------------------------
 * Engine instance, settings, areas and errors
 * ------------------------------------------------------------------- */
/* The settings of DBGETDLL and DBSETDLL by number; 7, 8 and 9 are none. */
#define TESS_SET_EXCLUSIVE 1           /* tables and indexes opened exclusively */
#define TESS_SET_SHOW_ERRORS 2         /* failures shown in a message box */
#define TESS_SET_LOCAL_NUMBERS 3       /* numeric fields in the local form */
#define TESS_SET_SKIP_DELETED 4        /* navigation passes over deleted records */
#define TESS_SET_COMMIT_AFTER_WRITE 5  /* the current area: commit every write */
#define TESS_SET_SHARED 6              /* shared use (clears exclusive) */
#define TESS_SET_RANGE_TRIMMING 10     /* work-buffer ranges end at their last non-blank */
#define TESS_SET_TERMINATED 11         /* the current area: work buffer with a NUL after every field */
#define TESS_SET_TERMINATED_DEFAULT 12 /* setting 11 for areas opened later */
#define TESS_SET_COMMIT_DEFAULT 13     /* setting 5 for areas opened later */
#define TESS_SET_ODOMETER_STEP 14      /* items between two updates of the progress window */
#define TESS_SET_OWNER_WINDOW 15       /* window that owns the progress window */

TESS_API int16_t DBINITDLL(int16_t areaCount, int16_t skipDeleted, int16_t localNumbers, int16_t exclusive,
                           int16_t cachePages, int16_t shared, int16_t showErrors, uint16_t *engine);
TESS_API int16_t DBTHEENDDLL(uint16_t *engine);
TESS_API int16_t DBGETDLL(uint16_t engine, int16_t setting);
TESS_API int16_t DBSETDLL(uint16_t engine, int16_t setting, int16_t value);
TESS_API int16_t DBSELECTDLL(uint16_t engine, int16_t area);
TESS_API int16_t DBAREADLL(uint16_t engine);
TESS_API int16_t DBNEXTAREADLL(uint16_t engine, int16_t area);
TESS_API int16_t DBFREEDLL(uint16_t engine);
TESS_API int16_t DBFILESOPENEDDLL(uint16_t engine);
TESS_API int16_t DBSETALIASDLL(uint16_t engine, const char *alias);
TESS_API int16_t DBGETALIASDLL(uint16_t engine, char *alias33);
TESS_API int16_t DBSEARCHALIASDLL(uint16_t engine, const char *alias);
TESS_API int16_t DBGETRESULTDLL(uint16_t engine);
TESS_API int16_t DBSETRESULTDLL(uint16_t engine, int16_t code);
TESS_API int16_t DBOK(void);
TESS_API uint16_t DBSETCATCHDLL(uint16_t engine, uint16_t recovery);
TESS_API uint16_t DBGETCATCHDLL(uint16_t engine);
TESS_API int16_t DBSETCAPTIONDLL(uint16_t engine, const char *caption);
TESS_API int16_t DBGETCAPTIONDLL(uint16_t engine, char *caption65);
TESS_API uint16_t DBSETPARSERENVDLL(uint16_t engine, uint16_t env);
TESS_API uint16_t DBGETPARSERENVDLL(uint16_t engine);
TESS_API int16_t DBSETPATHDLL(uint16_t engine, const char *name, const char *path);
TESS_API int16_t DBGETPATHDLL(uint16_t engine, char *name65);
TESS_API int16_t DBCLEARPATHDLL(uint16_t engine);
TESS_API int16_t DBSHAREOPENDLL(uint16_t engine, char *name65, uint16_t mode, void *owner, int16_t ownerIsIndex,
                                int16_t writeBack);
TESS_API int16_t WEP(int16_t exitType);

/* Recovery points.  A recovery block is a handle that a caller registers
 * with DBSETCATCHDLL; an error report answered No throws a TessUnwind that
 * carries the block and the code, and the caller that armed the block
 * catches it (see TessCatch below for C++ callers). */
TESS_API uint16_t TESSNEWCATCHDLL(void);
TESS_API void TESSFREECATCHDLL(uint16_t recovery);

/* ---------------------------------------------------------------------
 * Table open, fields and buffers
 * ------------------------------------------------------------------- */
TESS_API int16_t DBUSEDLL(uint16_t engine, const char *name);
TESS_API int16_t DBCLOSEDLL(uint16_t engine);
TESS_API int16_t DBNAMEDLL(uint16_t engine, char *name65);
TESS_API int16_t DBHANDLEDLL(uint16_t engine);
TESS_API int16_t DBFIRSTRECDLL(uint16_t engine);

TESS_API int16_t DBFIELDCOUNTDLL(uint16_t engine);
TESS_API int16_t DBRECSIZEDLL(uint16_t engine);
TESS_API int16_t DBFIELDNAMEDLL(uint16_t engine, int16_t field, char *name11);
TESS_API char DBTYPEDLL(uint16_t engine, int16_t field);
TESS_API int16_t DBLDLL(uint16_t engine, int16_t field);
TESS_API int16_t DBDECDLL(uint16_t engine, int16_t field);
TESS_API int16_t DBFIELDDLL(uint16_t engine, const char *name);
TESS_API int16_t DBFIELDDEFDLL(uint16_t engine, char *text, int16_t area, int16_t field);

TESS_API char DBSELTYPEDLL(uint16_t engine, int16_t area, int16_t field);
TESS_API int16_t DBSELLDLL(uint16_t engine, int16_t area, int16_t field);
TESS_API int16_t DBSELDECDLL(uint16_t engine, int16_t area, int16_t field);
TESS_API char *DBSELADLL(uint16_t engine, int16_t area, int16_t field);
TESS_API char *DBSELWRKADLL(uint16_t engine, int16_t area, int16_t field);
TESS_API char *DBSELUSRADLL(uint16_t engine, char *user, int16_t terminated, int16_t area, int16_t field);

TESS_API char *DBADLL(uint16_t engine, int16_t field);
TESS_API char *DBWRKADLL(uint16_t engine, int16_t field);
TESS_API char *DBUSRADLL(uint16_t engine, char *user, int16_t field);
TESS_API char *DBBUFFERADLL(uint16_t engine);
TESS_API char *DBWRKBUFFERADLL(uint16_t engine);

TESS_API int16_t DBLOCKBUFFERSDLL(uint16_t engine);
TESS_API int16_t DBUNLOCKBUFFERSDLL(uint16_t engine);
TESS_API int16_t DBSELLOCKBUFFERSDLL(uint16_t engine, int16_t area);
TESS_API int16_t DBSELUNLOCKBUFFERSDLL(uint16_t engine, int16_t area);

TESS_API int16_t DBGETFIELDDLL(uint16_t engine, int16_t field, char *out, int16_t size);

TESS_API int16_t DBCOPYTOWRKDLL(uint16_t engine);
TESS_API uint16_t DBSAVEWRKDLL(uint16_t engine);
TESS_API int16_t DBRESTOREWRKDLL(uint16_t engine, uint16_t block);

/* ---------------------------------------------------------------------
 * Navigation: top, bottom, skip and go-to in natural or key order
 * ------------------------------------------------------------------- */
TESS_API int16_t DBTOPDLL(uint16_t engine);
TESS_API int16_t DBBOTTOMDLL(uint16_t engine);
TESS_API int16_t DBSKIPDLL(uint16_t engine, int32_t count);
TESS_API int16_t DBGOTODLL(uint16_t engine, int32_t record);
TESS_API int16_t DBBOFDLL(uint16_t engine);
TESS_API int16_t DBEOFDLL(uint16_t engine);
TESS_API int32_t DBRECNODLL(uint16_t engine);
TESS_API int32_t DBRECCOUNTDLL(uint16_t engine);
TESS_API int16_t DBRESETDLL(uint16_t engine);
TESS_API int16_t DBRESETALLDLL(uint16_t engine);
TESS_API uint16_t DBPUSHDLL(uint16_t engine);
TESS_API int16_t DBPOPDLL(uint16_t engine, uint16_t block);

/* The filter of the current area: a function called for every record that
 * navigation and seeks reach; it hides the record by returning 0. */
typedef int16_t (*TessFilterFn)(int32_t arg);
TESS_API TessFilterFn DBSETFILTERDLL(uint16_t engine, TessFilterFn filter);
TESS_API TessFilterFn DBGETFILTERDLL(uint16_t engine);
TESS_API int32_t DBSETFILTERARGDLL(uint16_t engine, int32_t arg);
TESS_API int32_t DBGETFILTERARGDLL(uint16_t engine);

/* ---------------------------------------------------------------------
 * Record changes and locks
 * ------------------------------------------------------------------- */
TESS_API int16_t DBREPLACEDLL(uint16_t engine, int16_t field, const char *text);
TESS_API int16_t DBSETFIELDDLL(uint16_t engine, int16_t field, const char *text);
TESS_API int16_t DBSETMEMFIELDDLL(uint16_t engine, int16_t field, const char *data, int32_t length);
/* Rewrites the memo file with only the texts the records refer to, each
 * record's memo fields renumbered; needs the table for exclusive use (204). */
TESS_API int16_t DBPACKMEMODLL(uint16_t engine);
TESS_API int16_t DBUPDATEBUFFERDLL(uint16_t engine);
TESS_API int16_t DBUPDATEFROMWRKDLL(uint16_t engine);
TESS_API int16_t DBBLANKDLL(uint16_t engine);
TESS_API int16_t DBWRKBLANKDLL(uint16_t engine);
TESS_API int16_t DBAPPENDDLL(uint16_t engine);
TESS_API int16_t DBINSERTDLL(uint16_t engine);
TESS_API int16_t DBINSERTRECORDDLL(uint16_t engine);
TESS_API int16_t DBDELETEDLL(uint16_t engine, int32_t count);
TESS_API int16_t DBRECALLDLL(uint16_t engine, int32_t count);
TESS_API int16_t DBDELETEDDLL(uint16_t engine);
TESS_API int16_t DBLOCKDLL(uint16_t engine);
TESS_API int16_t DBUNLOCKDLL(uint16_t engine);

/* ---------------------------------------------------------------------
 * Memo fields and files
 * ------------------------------------------------------------------- */
/* Writes a field's content to the open file (a descriptor as
 * DBSHAREOPENDLL gives) at its current position: a memo field's text
 * without its terminator (nothing for an empty memo), any other field's
 * stored bytes; needs no active record.  Returns the bytes written, -1 on
 * failure (39 short write, 36 memo file unreadable, 94 no such field). */
TESS_API int32_t DBCOPYFIELDTOFILEDLL(uint16_t engine, int16_t field, int16_t file);
/* Sets the field of the active record (70) from length bytes of the open
 * file at its current position: a memo field's text (fewer when the file
 * ends first), any other field's bytes (a shorter length blanks the rest).
 * 0 or the error (39, 94, 998). */
TESS_API int16_t DBUPDATEFIELDFROMFILEDLL(uint16_t engine, int16_t field, int16_t file, int32_t length);

/* ---------------------------------------------------------------------
 * Progress window (the odometer of long operations)
 * ------------------------------------------------------------------- */
TESS_API uint16_t CREATERUNNING(uint16_t owner, int32_t total, int16_t step, const char *caption, const char *source,
                                const char *target, const char *message);
TESS_API void GORUNNING(uint16_t running);
TESS_API void RESETRUNNING(uint16_t running, int32_t total, const char *message);
TESS_API void ENDRUNNING(uint16_t running);
TESS_API void DESTROYRUNNING(uint16_t running);
TESS_API int16_t INDEXDIALOGFUNC(uint16_t window, uint16_t message, uint16_t wParam, int32_t lParam);

/* ---------------------------------------------------------------------
 * Indexes and seeks
 * ------------------------------------------------------------------- */
/* Attaches the blank-separated index files of list (null or empty: none)
 * to the current area; the first is the controlling order.  Index and
 * order numbers count from 0; -1 is the natural order. */
TESS_API int16_t DBUSEINDEXDLL(uint16_t engine, const char *list);
TESS_API int16_t DBINDEXCOUNTDLL(uint16_t engine);
TESS_API int16_t DBINDEXNAMEDLL(uint16_t engine, int16_t index, char *name65);
TESS_API int16_t DBINDEXEXPRDLL(uint16_t engine, int16_t index, char *expr257);
TESS_API int16_t DBKEYSIZEDLL(uint16_t engine, int16_t index);
TESS_API int16_t DBSETORDERDLL(uint16_t engine, int16_t index);
TESS_API int16_t DBGETORDERDLL(uint16_t engine);
/* The controlling order's key for a record image (terminated: in the
 * terminated-fields layout) into out (key size + 1); returns the key size,
 * 0 on failure. */
TESS_API int16_t DBBUILDKEYDLL(uint16_t engine, const char *image, int16_t terminated, char *out);
/* The first record whose key in index begins with key (length bytes),
 * passing over deleted records when skip deleted is on; 0 when none.  The
 * current record does not move. */
TESS_API int32_t DBSEARCHKEYDLL(uint16_t engine, int16_t index, const char *key, int16_t length);
/* Seeks through the controlling order; keys are in the index's key form
 * and cut to the key size.  Not finding is no error: end of file says. */
TESS_API int16_t DBSEEKDLL(uint16_t engine, const char *key);
TESS_API int16_t DBMEMSEEKDLL(uint16_t engine, const char *key, int16_t length);
TESS_API int16_t DBGTESEEKDLL(uint16_t engine, const char *key);
TESS_API int16_t DBMEMGTESEEKDLL(uint16_t engine, const char *key, int16_t length);
TESS_API int16_t DBLTESEEKDLL(uint16_t engine, const char *key);
TESS_API int16_t DBMEMLTESEEKDLL(uint16_t engine, const char *key, int16_t length);
TESS_API int16_t DBWRKSEEKDLL(uint16_t engine);
TESS_API int16_t DBWRKGTESEEKDLL(uint16_t engine);
TESS_API int16_t DBWRKLTESEEKDLL(uint16_t engine);
TESS_API int16_t DBFLOATSEEKDLL(uint16_t engine, double value);
TESS_API int16_t DBFLOATGTESEEKDLL(uint16_t engine, double value);
TESS_API int16_t DBFLOATLTESEEKDLL(uint16_t engine, double value);

/* ---------------------------------------------------------------------
 * Index building
 * ------------------------------------------------------------------- */
/* Builds the index file name (".ntx" when it has no extension) for the
 * key expression from every record of the current area, deleted ones
 * included, and attaches it as the only index and the controlling order,
 * positioned on its first record.  A key that does not compile leaves no
 * file behind and an existing file of that name as it was. */
TESS_API int16_t DBINDEXDLL(uint16_t engine, const char *name, const char *expression);
/* Rebuilds every attached index in place, then positions as DBTOPDLL;
 * with no index attached only a pending record is written. */
TESS_API int16_t DBREINDEXDLL(uint16_t engine);

/* ---------------------------------------------------------------------
 * Structure maintenance and file helpers
 * ------------------------------------------------------------------- */
/* Creates an empty table (".dbf" when the name has none, then the path
 * list) from a structure description: fields separated by blanks or line
 * feeds, each a name of up to 10 characters, a type (C D L M N R) and for
 * C and N a length, for N optional decimals ("NAME C 30 AMOUNT N 10 2
 * BORN D").  A memo field gives the table its empty memo file.  The new
 * table is not opened. */
TESS_API int16_t DBCREATEDLL(uint16_t engine, const char *name, const char *description);
/* Creates an empty table with the current table's header. */
TESS_API int16_t DBCOPYSTRUCTDLL(uint16_t engine, const char *name);
/* Gives the current table the structure of description, keeping every
 * record (in its order, deletion marks removed) and converting the fields
 * that keep their name; the table is opened again in its area with its
 * indexes rebuilt. */
TESS_API int16_t DBMODIFYSTRUCTDLL(uint16_t engine, const char *description);
/* Remove the records marked deleted (pack) or all records (zap, which
 * also empties the memo file), rebuild the attached indexes and position
 * on the first record.  Both need the table for exclusive use (204). */
TESS_API int16_t DBPACKDLL(uint16_t engine);
TESS_API int16_t DBZAPDLL(uint16_t engine);
/* Rename and delete files: 0, or -1 when the system refuses. */
TESS_API int16_t _LRENAME(const char *from, const char *to);
TESS_API int16_t _LDELETE(const char *name);

/* ---------------------------------------------------------------------
 * Text import and export
 * ------------------------------------------------------------------- */
/* Writes the visible records of the current area, in the controlling
 * order, to the text file name (replaced when it exists): one line per
 * record of every field but the memo fields at its full width as stored,
 * ended by CR LF, and one 0x1A after the last line; then positions as
 * DBTOPDLL.  54 when the file cannot be created, 37 on a short write. */
TESS_API int16_t DBCOPYTOTEXTDLL(uint16_t engine, const char *name);
/* Appends one record (memo fields blank) for every non-empty line of the
 * text file name in that layout: a shorter line leaves the remaining
 * fields blank, a longer one is cut.  100 when the file does not open;
 * the first failure of DBINSERTDLL ends the import, keeping the records
 * appended so far. */
TESS_API int16_t DBAPPENDFROMTEXTDLL(uint16_t engine, const char *name);

/* ---------------------------------------------------------------------
 * Ranges and relations
 * ------------------------------------------------------------------- */
/* Limits the controlling order to keys whose first length bytes lie
 * between low and high (null: lowest and highest keys); length 0 removes
 * the range.  The current record does not move. */
TESS_API int16_t DBSETRANGEDLL(uint16_t engine, const char *low, const char *high, int16_t length);
/* The range from the controlling order's key of the work buffer, as both
 * bounds (trailing blanks cut when range trimming is set). */
TESS_API int16_t DBWRKSETRANGEDLL(uint16_t engine);
/* The bounds into low and high (key size + 1 each), NUL-terminated; the
 * range length, 0 when none. */
TESS_API int16_t DBGETRANGEDLL(uint16_t engine, char *low, char *high);
/* Makes the current area drive area child through expression (null or
 * empty: removes that relation).  The child follows by record number when
 * it has no controlling order now, otherwise by key. */
TESS_API int16_t DBRELATIONDLL(uint16_t engine, const char *expression, int16_t child);
/* Evaluates again the relations the current area drives. */
TESS_API int16_t DBUPDATERELATIONDLL(uint16_t engine);
/* Removes every relation the current area drives; children keep their
 * ranges. */
TESS_API int16_t DBCLEARRELATIONDLL(uint16_t engine);

/* ---------------------------------------------------------------------
 * Value conversions and string utilities
 * ------------------------------------------------------------------- */
/* Stored forms: numeric fields right-aligned with "." and no grouping,
 * dates YYYYMMDD, times HHMMSSCC, 8 blanks when empty.  Local forms follow
 * the profile's [intl] section, read once on first use.  Text is read for
 * at most count characters (and never past a NUL); widths are written
 * exactly, without a NUL.  None of these report errors. */
TESS_API int16_t STRTOINT(const char *text, int16_t count);
TESS_API int32_t STRTOLONG(const char *text, int16_t count);
TESS_API void INTTOSTR(int16_t value, char *buf, int16_t width);
TESS_API void LONGTOSTR(int32_t value, char *buf, int16_t width);
/* Local-form text to a real; ...LP returns the number of fraction digits. */
TESS_API double STRTOFLOAT(const char *text, int16_t count);
TESS_API int16_t STRTOFLOATLP(const char *text, int16_t count, double *value);
/* Stored-form text to a real; the fraction digit count goes to *decimals. */
TESS_API double STRTOFLOATPOINT(const char *text, int16_t count, uint8_t *decimals);
TESS_API int16_t STRTOFLOATPOINTLP(const char *text, int16_t count, double *value, uint8_t *decimals);
/* A real in width characters: local, stored or sortable key form; "*"
 * throughout when it does not fit. */
TESS_API void FLOATTOSTR(double value, char *buf, int16_t width, int16_t decimals);
TESS_API void FLOATPOINTTOSTR(double value, char *buf, int16_t width, int16_t decimals);
TESS_API void FLOATTOSORTEDSTR(double value, char *buf, int16_t width, int16_t decimals);
/* A numeric field in place: stored to local form, local to stored form. */
TESS_API void COMMAVALUE(char *buf, int16_t width);
TESS_API void POINTVALUE(char *buf, int16_t width);
TESS_API int16_t ISNUMERIC(const char *text);

/* Dates and times.  date8 and time8 are 8 characters without a NUL;
 * DATETOSTR needs 11 bytes, TIMETOSTR 20, both NUL-terminated. */
TESS_API void STRTODATE(const char *text, char *date8);
TESS_API void DATETOSTR(const char *date8, char *text11);
TESS_API int16_t ISDATE(const char *text);
/* Day 1 is 1 January of year 1; every fourth year is a leap year. */
TESS_API int32_t DATETODAYS(const char *date8);
TESS_API void DAYSTODATE(int32_t days, char *date8);
TESS_API void CURRENTDATE(char *date8);
TESS_API void CURRENTTIME(char *time8);
TESS_API void TIMETOSTR(const char *time8, char *text20);
TESS_API void STRTOTIME(const char *text, char *time8);

/* String utilities.  Comparisons return the difference of the first
 * differing characters: signed for strings, unsigned for memory. */
TESS_API uint16_t _LSTRLEN(const char *text);
TESS_API uint32_t _LLSTRLEN(const char *text);
TESS_API uint16_t _LMEMLEN(const char *text, uint16_t maximum);
TESS_API char *_LSTRCPY(char *destination, const char *source);
/* At most count characters, stopping after a copied NUL; no padding and
 * no terminator when count is reached. */
TESS_API char *_LSTRNCPY(char *destination, const char *source, uint16_t count);
TESS_API char *_LSTRCAT(char *destination, const char *source);
TESS_API int16_t _LSTRCMP(const char *first, const char *second);
/* Compares upper-cased (code page 1252); returns the difference of the
 * characters as they were. */
TESS_API int16_t _LSTRICMP(const char *first, const char *second);
TESS_API char *_LMEMCPY(char *destination, const char *source, uint16_t count);
TESS_API int16_t _LMEMCMP(const char *first, const char *second, uint16_t count);
TESS_API void FILL(char *buffer, uint16_t count, char character);
/* 1 when each of count characters is "0", blank or NUL (CMPZER), or
 * blank or NUL (CMPSPC). */
TESS_API int16_t CMPZER(const char *text, uint16_t count);
TESS_API int16_t CMPSPC(const char *text, uint16_t count);
/* Blanks from the first NUL within count up to count; no terminator. */
TESS_API void CAPBLANK(char *text, uint16_t count);
/* Removes leading and trailing blanks in place; returns the new length. */
TESS_API uint16_t STRIPBLANK(char *text);
/* Moves text ended by a NUL within width to the right end, filling the
 * left with fill, and turns leading blanks into fill. */
TESS_API void ALIGNRIGHT(char *buffer, uint16_t width, char fill);

/* ---------------------------------------------------------------------
 * Expression language: parser environments, variables, compiler,
 * interpreter and the host's stack routines
 * ------------------------------------------------------------------- */
typedef struct TessParserEnv TessParserEnv;
/* Compile callback: is name (upper case, at most 31 characters) with argc
 * arguments a host function?  Returns its identifier, or a negative value. */
typedef int16_t (*TessCompileCallback)(TessParserEnv *env, const char *name, int16_t argc);
/* Execute callback: runs the host function id on the value stack; returns
 * 0 or an error code that the interpreter raises. */
typedef int16_t (*TessExecuteCallback)(TessParserEnv *env, uint16_t id);

TESS_API uint16_t DBPARSERALLOCENVDLL(uint16_t engine, uint16_t capacity, int16_t indexMode,
                                      TessCompileCallback compile, TessExecuteCallback execute);
TESS_API void DBPARSERFREEENV(uint16_t env);
TESS_API TessParserEnv *DBPARSERLOCKENV(uint16_t env);
TESS_API void DBPARSERUNLOCKENV(uint16_t env);

/* A value of the language: an entry of the value stack, or what a host
 * function pops from it. */
typedef struct TessValueItem {
    /* Where the value is: >= 0 a field of that area; -1 a variable or an
     * array element; -2 a constant inside the code; -3 a temporary in the
     * scratch area, or empty; -4 it owns its block. */
    int16_t origin;
    int16_t index;  /* field number, variable number or element number */
    uint16_t array; /* for an array element: the array's block, else 0 */
    char type;      /* C N R D L M V */
    char *data;     /* first byte of the value */
    int16_t length; /* bytes; elements for V; the memo's length for M */
    uint8_t decimals;
    uint16_t memory; /* the block owned (origin -4) or held locked (-1) */
} TessValueItem;

/* An element of an array value: an array's block holds its elements'
 * records, and each element's value has a block of its own. */
typedef struct TessElement {
    char type;
    char *data;
    uint16_t length;
    uint8_t decimals;
    uint16_t memory;
} TessElement;

/* Compiles the text at *source into code (capacity bytes); advances
 * *source to where scanning stopped.  0, or the error code after the
 * engine's error report. */
TESS_API int16_t DBPARSERCOMPILE(TessParserEnv *env, const char **source, char *code, uint16_t capacity);
/* Append a constant to the code being compiled: a real, a logical ("T" or
 * "F") or a character text of at most 127 bytes. */
TESS_API void DBPARSEROBJECTNUMBER(TessParserEnv *env, double value, int16_t decimals);
TESS_API void DBPARSEROBJECTLOGICAL(TessParserEnv *env, const char *logical);
TESS_API void DBPARSEROBJECTSTRING(TessParserEnv *env, const char *text, int16_t length);

/* What the last compile or execution left in the environment: the type,
 * length and decimals of the value an execution delivered (after a
 * compile, the length is the number of code bytes); whether the compiled
 * text referred to a numeric field; how many names the compiled text
 * declared with PARAMETERS. */
TESS_API char DBPARSERRESULTTYPE(TessParserEnv *env);
TESS_API int16_t DBPARSERRESULTLENGTH(TessParserEnv *env);
TESS_API int16_t DBPARSERRESULTDECIMALS(TessParserEnv *env);
TESS_API int16_t DBPARSERNUMERICFIELD(TessParserEnv *env);
TESS_API int16_t DBPARSERPARAMCOUNT(TessParserEnv *env);

/* Memory variables.  Names keep at most 10 characters and are found
 * ignoring case, newest first. */
TESS_API int16_t DBPARSERVARCOUNT(TessParserEnv *env);
TESS_API int16_t DBPARSERADDVAR(TessParserEnv *env, const char *name, char type, const char *data, int16_t length,
                                uint8_t decimals);
TESS_API int16_t DBPARSERSEEKVAR(TessParserEnv *env, const char *name);
TESS_API void DBPARSERDELETEVAR(TessParserEnv *env, int16_t index);
TESS_API int16_t DBPARSERGETVAR(TessParserEnv *env, int16_t index, char *buffer, int16_t size);
/* index: a variable number, or (array block << 16) | element number. */
TESS_API char *DBPARSERUPDATEVAR(TessParserEnv *env, int32_t index, char type, const char *data, int16_t length,
                                 uint8_t decimals, uint16_t *memory);
TESS_API uint16_t DBPARSERDUPVAR(TessParserEnv *env, char type, int16_t length, const char *data, uint16_t memory);

/* Runs compiled code.  With a record buffer, the fields of the area that
 * is current at the call are read from (and stored into) it; bufferArg
 * says whether it has a NUL after every field.  The result buffer (or
 * null) receives min(length, size) bytes of the value, not NUL-terminated
 * (an array gives "VECTOR"); DBPARSERRESULTTYPE/LENGTH/DECIMALS describe
 * it.  0, or the error code after the engine's report (function 95); a
 * failed run leaves its stack for DBPARSERRESET. */
TESS_API int16_t DBPARSEREXECUTE(TessParserEnv *env, const char *code, char *record, int16_t bufferArg, char *result,
                                 int16_t size);
/* Runs code inside the execution in progress (from a host function) and
 * leaves its value on the stack; errors go to the enclosing execution. */
TESS_API void DBPARSERRUN(TessParserEnv *env, const char *code);
/* After a failed execution: frees every item on the stack, empties the
 * scratch area, and releases every lock on the variables and on the
 * environment. */
TESS_API void DBPARSERRESET(uint16_t env);

/* The stack routines of host functions: pop the arguments last first, free
 * each popped item with DBPARSERFREETEMP, push exactly one result.  Inside
 * an execution errors (506 empty, 507 type, 514 full, 47 memory) unwind to
 * DBPARSEREXECUTE; outside one they are reported and returned. */
TESS_API int16_t DBPARSERPOP(TessParserEnv *env, TessValueItem *item);
TESS_API int16_t DBPARSERPOPTYPE(TessParserEnv *env, TessValueItem *item, char type);
/* The n-th item from the top (1 = top), not popped. */
TESS_API int16_t DBPARSERPOPITEM(TessParserEnv *env, int16_t n, TessValueItem *item);
/* Drops n items without freeing them. */
TESS_API int16_t DBPARSERDECSTACK(TessParserEnv *env, int16_t n);
TESS_API int16_t DBPARSERPUSHITEM(TessParserEnv *env, char type, char *data, int16_t length, uint8_t decimals,
                                  int16_t origin, int16_t index, uint16_t memory, uint16_t array);
TESS_API int16_t DBPARSERPUSHTEMP(TessParserEnv *env, char type, const char *data, int16_t length, uint8_t decimals);
/* Reserves a temporary of count bytes; returns where to write it. */
TESS_API char *DBPARSERADDTEMP(TessParserEnv *env, int16_t count, int16_t *origin, uint16_t *memory);
TESS_API void DBPARSERFREETEMP(TessParserEnv *env, TessValueItem *item);
TESS_API int16_t DBPARSERPUSHNUMBER(TessParserEnv *env, double value, int16_t decimals);
TESS_API int16_t DBPARSERPUSHLOGICAL(TessParserEnv *env, int16_t flag);
/* The number of an "R" or "N" item into *value; returns value. */
TESS_API double *DBPARSERGETNUMBER(TessParserEnv *env, TessValueItem *item, double *value);
TESS_API int16_t DBPARSERGETLOGICAL(TessParserEnv *env, TessValueItem *item);
/* Reads a memo field item's text into a temporary the item then refers
 * to (type stays "M", length = bytes read). */
TESS_API int16_t DBPARSERGETMEMO(TessParserEnv *env, TessValueItem *item);

#ifdef __cplusplus
} /* extern "C" */

/* The unwind that an error report answered No sends to the registered
 * recovery point.  C++ callers arm a point like this:
 *
 *     uint16_t rp = TESSNEWCATCHDLL();
 *     uint16_t old = DBSETCATCHDLL(engine, rp);
 *     int16_t code = TessCatch(rp, [&] { ... engine calls ... });
 *     DBSETCATCHDLL(engine, old);
 *     TESSFREECATCHDLL(rp);
 *
 * TessCatch returns 0 when the work ran through and the code of the error
 * otherwise; an unwind aimed at another recovery block passes on. */
struct TESS_API TessUnwind {
    uint16_t recovery; /* the recovery block the unwind is aimed at */
    int16_t code;      /* the result code of the failure */
};

template <typename Work>
inline int16_t TessCatch(uint16_t recovery, Work &&work) {
    try {
        work();
        return 0;
    } catch (const TessUnwind &u) {
        if (u.recovery != recovery)
            throw;
        return u.code ? u.code : static_cast<int16_t>(-1);
    }
}
#endif

#endif /* TESSDB_H */

#include "QuorImageSdk/Types/Result.h"

#include "QuorImageSdk/Types/detail/ShortageReserveSharing.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <new>
#include <ostream>
#include <sstream>
#include <utility>

namespace QuorImageSdk {

namespace {

const char* const kCodeNames[] = {
    "SUCCESS",         "UNKNOWN_ERROR",           "UNKNOWN_EXCEPTION",
    "NO_MORE_ITEMS",   "INDEX_OUT_OF_BOUNDS",     "INVALID_ARGUMENT",
    "INVALID_FORMAT",  "INVALID_VALUE",           "INVALID_STATE",
    "NOT_IMPLEMENTED", "OPERATION_NOT_SUPPORTED", "MEMORY_ACCESS_ERROR",
    "NOT_FOUND",
};

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

const char* resultCodeName(int32_t code) noexcept
{
    // Negative codes wrap to large unsigned values and fall outside the table as well.
    const auto index = static_cast<uint32_t>(code);
    return index < std::size(kCodeNames) ? kCodeNames[index] : "UNKNOWN_ERROR_CODE";
}

// Names Result's record for the reserve below.
class ShortageReserve {
public:
    using Record = Result::Record;
};

namespace {

using Record = ShortageReserve::Record;

// The records of out-of-memory Results, built ahead on the heap with their message, so that a
// shortage is reported without memory. Each is an ordinary heap record: whoever ends up holding it,
// on this side of the plug-in interface or the other, deletes it as any other. Each place of the
// reserve knows its record: while the record is taken, the place keeps its address with kTaken set,
// and only that record is kept back in it, so that a record the reserve never gave out (an ordinary
// failure's, another copy's) is never kept as a shortage. Taking and keeping are lock-free
// exchanges. The reserve is filled when this library is loaded, topped up whenever a failure's
// record is made the ordinary way and, once it is half spent or found spent, by outOfMemory itself:
// a place whose record is taken gets a new one then, and the record it gave out is no longer kept
// when let go (its holder deletes it). A shortage record that a Result of this library lets go of
// goes back to the place it was taken from. The reserve is spent only when that many of its records
// are out (held at once, or handed to another copy that deleted them) with memory refused at every
// try since: outOfMemory then asks the heap, and when the heap refuses too, there is no Result to
// give that the receiver could own, so the process ends with a line rather than report success or
// hand out a record that must not be deleted. Everything here has internal linkage, so that each
// copy of the SDK's code (the host's, each module's) keeps its own; a module's copy may use the
// host's reserve instead (useShortageReserveOf), so that the records the module hands over come back
// to the reserve they were taken from when the host lets them go.
constexpr long kReserveSize = 128;
// A place holds 0 (no record), a record's address (the record is in it), or the address of the
// record it gave out with kTaken set. Records are allocated by new, so the low bit is free.
constexpr uintptr_t kTaken = 1;
std::atomic<uintptr_t> g_places[kReserveSize] = {};
// Places of the reserve without a record in them.
std::atomic<long> g_emptyPlaces = 0;
// Set as this library is unloaded: records are no longer kept.
std::atomic<bool> g_reserveReleased = false;
// Another copy's reserve that this copy takes its shortage records from and gives them back to
// while set; its own is left as it is meanwhile.
std::atomic<ShortageRecordTake> g_sharedTake = nullptr;
std::atomic<ShortageRecordKeep> g_sharedKeep = nullptr;

const char* shortageMessage() noexcept
{
    // std::bad_alloc's text is a literal: the message is built once, without memory.
    static char text[64] = {};
    static const bool built = [] {
        std::snprintf(text, sizeof text, "std::exception '%s' occurred", std::bad_alloc().what());
        return true;
    }();
    static_cast<void>(built);
    return text;
}

bool isShortage(const Record& record) noexcept
{
    return record.code == ResultCodeUnknownError && record.message == shortageMessage();
}

// A new shortage record from the heap; null when it refuses.
Record* makeShortage() noexcept
{
    try {
        return new Record{ResultCodeUnknownError, shortageMessage()};
    } catch (...) {
        return nullptr;
    }
}

// Keeps a shortage record back in the place of this library's own reserve that gave it out; false
// when none of its places has it out (a record it never gave out, or one whose place has a new
// record since).
bool giveBack(Record* record) noexcept
{
    if (g_reserveReleased.load(std::memory_order_acquire)) {
        return false;
    }
    const auto address = reinterpret_cast<uintptr_t>(record);
    for (std::atomic<uintptr_t>& place : g_places) {
        uintptr_t taken = address | kTaken;
        // The address is compared before the record is read: only a record this reserve gave out is.
        if (place.load(std::memory_order_relaxed) == taken && isShortage(*record) &&
            place.compare_exchange_strong(taken, address, std::memory_order_release, std::memory_order_relaxed)) {
            g_emptyPlaces.fetch_sub(1, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

// Builds records for the places without one as long as memory allows, each such place tried once:
// a single refusal leaves the others to be filled. A place whose record is taken forgets it.
void topUp() noexcept
{
    if (g_emptyPlaces.load(std::memory_order_relaxed) == 0) {
        return;
    }
    for (std::atomic<uintptr_t>& place : g_places) {
        uintptr_t held = place.load(std::memory_order_relaxed);
        if (g_reserveReleased.load(std::memory_order_acquire)) {
            return;
        }
        if (held != 0 && (held & kTaken) == 0) {
            continue;
        }
        Record* record = makeShortage();
        if (!record) {
            continue;
        }
        if (place.compare_exchange_strong(held, reinterpret_cast<uintptr_t>(record), std::memory_order_release,
                                          std::memory_order_relaxed)) {
            g_emptyPlaces.fetch_sub(1, std::memory_order_relaxed);
        } else {
            delete record;
        }
    }
}

// Fills the reserve when it is first needed (at the latest when this library is loaded).
void fillOnce() noexcept
{
    static const bool filled = [] {
        g_emptyPlaces.store(kReserveSize, std::memory_order_relaxed);
        topUp();
        return true;
    }();
    static_cast<void>(filled);
}

// A record of this library's own reserve, or null when it is spent and memory is refused.
Record* takeOwnShortage() noexcept
{
    fillOnce();
    // A reserve found spent is topped up first, so that it fills again as soon as memory allows.
    for (bool toppedUp = false;; toppedUp = true) {
        for (std::atomic<uintptr_t>& place : g_places) {
            uintptr_t held = place.load(std::memory_order_relaxed);
            if (held != 0 && (held & kTaken) == 0 &&
                place.compare_exchange_strong(held, held | kTaken, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
                if (g_emptyPlaces.fetch_add(1, std::memory_order_relaxed) + 1 >= kReserveSize / 2) {
                    topUp();
                }
                return reinterpret_cast<Record*>(held);
            }
        }
        if (toppedUp) {
            return nullptr;
        }
        topUp();
    }
}

// A shortage record from the reserve in use, or null when it is spent.
Record* takeShortage() noexcept
{
    if (const ShortageRecordTake take = g_sharedTake.load(std::memory_order_acquire)) {
        return static_cast<Record*>(take());
    }
    return takeOwnShortage();
}

// Keeps a shortage record that a Result lets go of in the reserve that gave it out: the one in use,
// or this library's own (a record taken before or after the other was in use); false when neither
// gave it out.
bool keepShortage(Record* record) noexcept
{
    if (const ShortageRecordKeep keep = g_sharedKeep.load(std::memory_order_acquire); keep && keep(record) != 0) {
        return true;
    }
    return giveBack(record);
}

// The record of an out-of-memory Result: from the reserve, else from the heap. When both are out,
// no Result can be given that its receiver may delete, and the process ends with a line.
Record* shortageRecord() noexcept
{
    Record* record = takeShortage();
    if (!record) {
        record = makeShortage();
    }
    if (!record) {
        static const char kSpent[] = "QuorImageSdk: out of memory, and the reserve of shortage results is spent\n";
        const ssize_t written = write(STDERR_FILENO, kSpent, sizeof kSpent - 1);
        static_cast<void>(written);
        std::abort();
    }
    return record;
}

// Deletes the records kept, as this library is unloaded or the process ends; records taken later
// come from the heap.
void releaseReserve() noexcept
{
    g_reserveReleased.store(true, std::memory_order_release);
    for (std::atomic<uintptr_t>& place : g_places) {
        // A record that is out stays its holder's to delete.
        if (const uintptr_t held = place.exchange(0, std::memory_order_acquire); (held & kTaken) == 0) {
            delete reinterpret_cast<Record*>(held);
        }
    }
}

// Fills the reserve as this library is loaded and empties it as it is unloaded.
struct ReserveLifetime {
    ReserveLifetime() noexcept { fillOnce(); }
    ~ReserveLifetime() { releaseReserve(); }
    ReserveLifetime(const ReserveLifetime&) = delete;
    ReserveLifetime& operator=(const ReserveLifetime&) = delete;
} g_reserveLifetime;

// A copy of a record: a shortage record is one of the reserve's, so that it needs no memory.
Record* copyRecord(const Record& other)
{
    if (isShortage(other)) {
        return shortageRecord();
    }
    return new Record(other);
}

} // namespace

void* takeShortageRecord() noexcept
{
    return takeOwnShortage();
}

int32_t keepShortageRecord(void* record) noexcept
{
    return giveBack(static_cast<Record*>(record)) ? 1 : 0;
}

void useShortageReserveOf(ShortageRecordTake take, ShortageRecordKeep keep) noexcept
{
    if (!take || !keep) {
        take = nullptr;
        keep = nullptr;
    }
    g_sharedTake.store(take, std::memory_order_release);
    g_sharedKeep.store(keep, std::memory_order_release);
}

Result::Result(int32_t code, const char* message)
    : m_record(new Record{code, orEmpty(message)})
{
    topUp();
}

Result::Result(const char* message)
    : Result(ResultCodeUnknownError, message)
{
}

Result::Result(int32_t code, const char* message, const char* file, int32_t line)
{
    std::ostringstream text;
    // The line number is written in plain decimal whatever the host's global locale.
    text.imbue(std::locale::classic());
    text << "Error '" << orEmpty(message) << "' occurred in file '" << orEmpty(file) << "', line " << line << ".";
    m_record = new Record{code, text.str()};
    topUp();
}

Result Result::outOfMemory() noexcept
{
    Result result;
    result.m_record = shortageRecord();
    return result;
}

const char* Result::outOfMemoryMessage() noexcept
{
    return shortageMessage();
}

Result::Result(const Result& other)
    : m_record(other.m_record ? copyRecord(*other.m_record) : nullptr)
{
}

Result& Result::operator=(const Result& other)
{
    if (this == &other) {
        return *this;
    }
    if (m_record && other.m_record) {
        const bool shortage = isShortage(*m_record);
        const bool otherShortage = isShortage(*other.m_record);
        if (shortage && otherShortage) {
            return *this;
        }
        // A shortage's record goes back to its reserve and a shortage is taken from one, so only a
        // record of two ordinary failures is rewritten in place.
        if (!shortage && !otherShortage) {
            // The message first: when it cannot be copied, the Result is left as it was.
            m_record->message = other.m_record->message;
            m_record->code = other.m_record->code;
            return *this;
        }
    }
    Result copy(other);
    std::swap(m_record, copy.m_record);
    return *this;
}

Result::~Result()
{
    if (m_record && !(isShortage(*m_record) && keepShortage(m_record))) {
        delete m_record;
    }
}

int32_t Result::getCode() const noexcept
{
    return m_record ? m_record->code : ResultCodeSuccess;
}

const char* Result::getCodeName() const noexcept
{
    return resultCodeName(getCode());
}

const char* Result::getMessage() const noexcept
{
    return m_record ? m_record->message.c_str() : "";
}

bool Result::isSuccess() const noexcept
{
    return getCode() == ResultCodeSuccess;
}

bool operator==(const Result& a, const Result& b) noexcept
{
    if (!a.m_record || !b.m_record) {
        return !a.m_record && !b.m_record;
    }
    return a.m_record->code == b.m_record->code && a.m_record->message == b.m_record->message;
}

std::ostream& operator<<(std::ostream& stream, const Result& result)
{
    return stream << result.getCodeName() << ": " << result.getMessage();
}

} // namespace QuorImageSdk

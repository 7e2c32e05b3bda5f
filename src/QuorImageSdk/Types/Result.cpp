#include "QuorImageSdk/Types/Result.h"

#include <cstdio>
#include <cstring>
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

Result::Result(int32_t code, const char* message)
    : m_record(new Record{code, orEmpty(message)})
{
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
}

Result Result::outOfMemory() noexcept
{
    // Its text is built once, without memory: std::bad_alloc's own text is a literal.
    static Record record{ResultCodeUnknownError, {}, nullptr};
    static char text[64] = {};
    static const bool built = [] {
        const char* const what = std::bad_alloc().what();
        std::snprintf(text, sizeof text, "std::exception '%s' occurred", what);
        record.fixedMessage = text;
        return true;
    }();
    static_cast<void>(built);
    return Result(&record);
}

Result::Result(const Result& other)
    : m_record(owns(other.m_record) ? new Record(*other.m_record) : other.m_record)
{
}

Result& Result::operator=(const Result& other)
{
    if (this == &other) {
        return *this;
    }
    if (owns(m_record) && owns(other.m_record)) {
        m_record->code = other.m_record->code;
        m_record->message = other.m_record->message;
        return *this;
    }
    Result copy(other);
    std::swap(m_record, copy.m_record);
    return *this;
}

Result::~Result()
{
    if (owns(m_record)) {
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
    if (!m_record) {
        return "";
    }
    return m_record->fixedMessage ? m_record->fixedMessage : m_record->message.c_str();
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
    return a.m_record->code == b.m_record->code && std::strcmp(a.getMessage(), b.getMessage()) == 0;
}

std::ostream& operator<<(std::ostream& stream, const Result& result)
{
    return stream << result.getCodeName() << ": " << result.getMessage();
}

} // namespace QuorImageSdk

/*
 * Lets code that knows only an index read and write the fields of the two login records. One
 * constant table per record pairs each field name with a pointer to the member, and the count,
 * name, read and write methods all go through it. A walk from 0 to FieldCount() - 1 therefore
 * meets each listed field under its own name.
 */
#include "tradeshell/remote/ComplexTypes.h"

#include <array>
#include <stdexcept>

namespace tradeshell::remote {

namespace {

// A record's fields in declaration order: their names and where they live.
template <class TRecord, size_t N>
struct TFieldTable {
    // Entry i of both arrays must describe the same field. A list shorter than N still compiles
    // and leaves empty names or null member pointers at the end.
    std::array<std::string_view, N> Names;
    std::array<std::string TRecord::*, N> Members;

    std::string_view Name(size_t index) const { return Names[Check(index)]; }
    std::string TRecord::*Member(size_t index) const { return Members[Check(index)]; }

    // With N = 2, index 1 passes and index 2 throws. A negative number converted to size_t becomes
    // huge and throws too.
    static size_t Check(size_t index)
    {
        if (index >= N) throw std::out_of_range("record field index out of range");
        return index;
    }
};

const TFieldTable<TClientLoginRcd, 6> kClientLoginFields{
    {"aUserID", "aFirmID", "aPassword", "aClientVersion", "aComputerName", "aMACAddress"},
    {&TClientLoginRcd::aUserID, &TClientLoginRcd::aFirmID, &TClientLoginRcd::aPassword,
     &TClientLoginRcd::aClientVersion, &TClientLoginRcd::aComputerName, &TClientLoginRcd::aMACAddress},
};

const TFieldTable<TManagerLoginRcd, 2> kManagerLoginFields{
    {"aUserID", "aPassword"},
    {&TManagerLoginRcd::aUserID, &TManagerLoginRcd::aPassword},
};

} // namespace

TRemoteComplex::~TRemoteComplex() = default;

std::string_view TStringArray::TypeName() const { return kTypeName; }

std::string_view TClientLoginRcd::TypeName() const { return kTypeName; }
size_t TClientLoginRcd::FieldCount() const { return kClientLoginFields.Names.size(); }
std::string_view TClientLoginRcd::FieldName(size_t index) const { return kClientLoginFields.Name(index); }
const std::string& TClientLoginRcd::Field(size_t index) const { return this->*kClientLoginFields.Member(index); }
void TClientLoginRcd::SetField(size_t index, std::string value)
{
    // A bad index throws before the assignment, so the record stays as it was.
    this->*kClientLoginFields.Member(index) = std::move(value);
}

std::string_view TManagerLoginRcd::TypeName() const { return kTypeName; }
size_t TManagerLoginRcd::FieldCount() const { return kManagerLoginFields.Names.size(); }
std::string_view TManagerLoginRcd::FieldName(size_t index) const { return kManagerLoginFields.Name(index); }
const std::string& TManagerLoginRcd::Field(size_t index) const { return this->*kManagerLoginFields.Member(index); }
void TManagerLoginRcd::SetField(size_t index, std::string value)
{
    this->*kManagerLoginFields.Member(index) = std::move(value);
}

} // namespace tradeshell::remote

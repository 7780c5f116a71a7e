// The structured types a message streams: records of named byte-string fields and string arrays.
// A type must be registered (ComplexTypeRegistry.h) before a message writes or reads it.
#pragma once

#include "tradeshell/remote/Export.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tradeshell::remote {

class TS_REMOTE_API TRemoteComplex {
public:
    virtual ~TRemoteComplex();
    // The name the type is registered and streamed under.
    virtual std::string_view TypeName() const = 0;

protected:
    TRemoteComplex() = default;
    TRemoteComplex(const TRemoteComplex&) = default;
    TRemoteComplex& operator=(const TRemoteComplex&) = default;
};

// A record whose fields are byte strings; index order is declaration order. An index out of range
// raises std::out_of_range.
class TS_REMOTE_API TRemoteRecord : public TRemoteComplex {
public:
    virtual size_t FieldCount() const = 0;
    virtual std::string_view FieldName(size_t index) const = 0;
    virtual const std::string& Field(size_t index) const = 0;
    virtual void SetField(size_t index, std::string value) = 0;
};

class TS_REMOTE_API TStringArray final : public TRemoteComplex {
public:
    static constexpr std::string_view kTypeName = "TStringArray";

    TStringArray() = default;
    TStringArray(std::initializer_list<std::string> items) : Items(items) {}
    explicit TStringArray(std::vector<std::string> items) : Items(std::move(items)) {}

    std::string_view TypeName() const override;

    std::vector<std::string> Items;
};

class TS_REMOTE_API TClientLoginRcd final : public TRemoteRecord {
public:
    static constexpr std::string_view kTypeName = "TClientLoginRcd";

    std::string_view TypeName() const override;
    size_t FieldCount() const override;
    std::string_view FieldName(size_t index) const override;
    const std::string& Field(size_t index) const override;
    void SetField(size_t index, std::string value) override;

    std::string aUserID;
    std::string aFirmID;
    std::string aPassword;
    std::string aClientVersion;
    std::string aComputerName;
    std::string aMACAddress;
};

class TS_REMOTE_API TManagerLoginRcd final : public TRemoteRecord {
public:
    static constexpr std::string_view kTypeName = "TManagerLoginRcd";

    std::string_view TypeName() const override;
    size_t FieldCount() const override;
    std::string_view FieldName(size_t index) const override;
    const std::string& Field(size_t index) const override;
    void SetField(size_t index, std::string value) override;

    std::string aUserID;
    std::string aPassword;
};

} // namespace tradeshell::remote

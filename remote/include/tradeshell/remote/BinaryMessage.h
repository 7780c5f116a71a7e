// TBinaryMessage: the message in the layer's compact binary layout (docs/REMOTE.md). The whole
// answer is checked against its length when it is loaded, so reads only ever see sound values.
#pragma once

#include "tradeshell/remote/Export.h"
#include "tradeshell/remote/Message.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tradeshell::remote {

class TS_REMOTE_API TBinaryMessage final : public IROMessage {
public:
    TBinaryMessage();
    ~TBinaryMessage() override;

    TBinaryMessage(const TBinaryMessage&) = delete;
    TBinaryMessage& operator=(const TBinaryMessage&) = delete;

    bool StrictOrder() const override { return m_strictOrder; }
    void SetStrictOrder(bool strict) override { m_strictOrder = strict; }

    void InitializeRequest(IRemoteChannel& channel, std::string_view libraryName, std::string_view serviceName,
                           std::string_view methodName) override;
    void WriteString(std::string_view name, std::string_view value) override;
    void WriteInt32(std::string_view name, int32_t value) override;
    void WriteBoolean(std::string_view name, bool value) override;
    void WriteBinary(std::string_view name, const TBinary& value) override;
    void WriteVariant(std::string_view name, const TRemoteVariant& value) override;
    void WriteRecord(std::string_view name, const TRemoteRecord& value) override;
    void WriteArray(std::string_view name, const TStringArray& value) override;
    void Finalize() override;

    std::string_view Stream() const override;
    void LoadAnswer(std::string bytes) override;

    void ReadBoolean(std::string_view name, bool& value) override;
    void ReadString(std::string_view name, std::string& value) override;
    void ReadInt32(std::string_view name, int32_t& value) override;
    void ReadBinary(std::string_view name, TBinary& value) override;
    void ReadVariant(std::string_view name, TRemoteVariant& value) override;
    void ReadRecord(std::string_view name, TRemoteRecord& value) override;
    void ReadArray(std::string_view name, TStringArray& value) override;

    IRemoteChannel* Channel() const override { return m_channel; }
    void SetChannelAttribute(std::string name, std::string value) override;
    const std::map<std::string, std::string>& ChannelAttributes() const override { return m_attributes; }
    void RemoveChannelAttributes() noexcept override;
    void FreeStream() noexcept override;

private:
    enum class EState { Empty, Writing, Finalized, Answered };

    // One parameter of a loaded answer. Scalars sit in Value (a String or Binary parameter as
    // std::string or TBinary); records and arrays in the fields below.
    struct TAnswerParam {
        std::string Name;
        uint8_t Tag = 0;
        TRemoteVariant Value;
        std::string TypeName;
        std::vector<std::pair<std::string, std::string>> Fields;
        std::vector<std::string> Items;
    };

    std::string BeginParam(std::string_view name, uint8_t tag) const;
    void CommitParam(const std::string& param);
    // The next answer parameter, checked against the name and type asked for; the read advances.
    const TAnswerParam& PeekParam(std::string_view name, uint8_t tag) const;

    bool m_strictOrder = false;
    EState m_state = EState::Empty;
    IRemoteChannel* m_channel = nullptr;
    std::map<std::string, std::string> m_attributes;
    std::string m_library;
    std::string m_service;
    std::string m_method;
    std::string m_params; // encoded "in" parameters until Finalize
    uint32_t m_paramCount = 0;
    std::string m_stream; // the finalised request, then the answer as received
    std::vector<TAnswerParam> m_answer;
    size_t m_nextAnswer = 0;
};

} // namespace tradeshell::remote

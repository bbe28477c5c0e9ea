#pragma once
// Something that makes the XML of a session's screen in its own way (a screen template) and
// that a broker can have beside it. Held through std::shared_ptr: holders share it.
#include <string>

namespace orv {

class IXmlProducer {
public:
    virtual ~IXmlProducer() = default;
    virtual std::string GetXml() = 0;
    virtual void SetXml(const std::string& text) = 0;
    // True when a template for the current screen was found.
    virtual bool SelectTemplate() = 0;
    virtual std::string GetScreenName() = 0;
};

}  // namespace orv

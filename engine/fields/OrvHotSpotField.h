#pragma once
// A field shown as a hotspot. The hotspot matcher fills everything this class adds.
#include "engine/fields/OrvField.h"

namespace orv {

class TOrvHotspot;

class TOrvHotSpotField final : public TOrvField {
public:
    using TOrvField::TOrvField;

    std::uint8_t ViewAs() const { return m_viewAs; }
    void SetViewAs(std::uint8_t value) { m_viewAs = value; }
    const std::string& Toolbar() const { return m_toolbar; }
    void SetToolbar(std::string value) { m_toolbar = std::move(value); }
    // Windows colour values $00BBGGRR.
    std::uint32_t Foreground() const { return m_foreground; }
    void SetForeground(std::uint32_t value) { m_foreground = value; }
    std::uint32_t Background() const { return m_background; }
    void SetBackground(std::uint32_t value) { m_background = value; }
    // The hotspot that produced this field; not owned. Valid while the hotspot set that
    // matched the screen keeps that hotspot.
    TOrvHotspot* Hotspot() const { return m_hotspot; }
    void SetHotspot(TOrvHotspot* value) { m_hotspot = value; }
    // The text the hotspot sends when pressed.
    const std::string& ActionText() const { return m_actionText; }
    void SetActionText(std::string value) { m_actionText = std::move(value); }
    // 0 when the action text is sent as keys.
    std::int32_t ActionType() const { return m_actionType; }
    void SetActionType(std::int32_t value) { m_actionType = value; }

    OrvFieldClass FieldClass() const override;

    // The base copy plus ViewAs, ActionText, Background and Foreground. The source must be a
    // TOrvHotSpotField (std::bad_cast otherwise, before anything is copied).
    void Assign(const TOrvField& source) override;

private:
    std::uint8_t m_viewAs = 0;
    std::string m_toolbar;
    std::uint32_t m_foreground = 0;
    std::uint32_t m_background = 0;
    TOrvHotspot* m_hotspot = nullptr;
    std::string m_actionText;
    std::int32_t m_actionType = 0;
};

}  // namespace orv

#include "templates/PropertyGrid.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "platform/Prompter.h"
#include "templates/TemplateText.h"

namespace orv {
namespace {

// A typed number: blanks around it and a leading "+" allowed, nothing else.
template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
    text = TrimControl(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

std::optional<int> ParseInteger(std::string_view text) { return ParseNumber<int>(text); }

std::string FloatText(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string ValueText(const PropertyValue& value) {
    if (const int* number = std::get_if<int>(&value)) return std::to_string(*number);
    if (const double* number = std::get_if<double>(&value)) return FloatText(*number);
    return std::get<std::string>(value);
}

std::optional<int> AsInteger(const PropertyValue& value) {
    if (const int* number = std::get_if<int>(&value)) return *number;
    if (const double* number = std::get_if<double>(&value)) {
        if (!(std::fabs(*number) < 2147483647.0)) return std::nullopt;
        return static_cast<int>(std::lround(*number));
    }
    return ParseInteger(std::get<std::string>(value));
}

std::optional<double> AsFloat(const PropertyValue& value) {
    if (const double* number = std::get_if<double>(&value)) return *number;
    if (const int* number = std::get_if<int>(&value)) return *number;
    return ParseNumber<double>(std::get<std::string>(value));
}

// A handler's colour: a number as the colour itself, a text read as "r, g, b".
std::optional<int> AsColor(const PropertyValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return TPropertyGrid::ParseColorText(*text);
    const auto number = AsInteger(value);
    if (!number) return std::nullopt;
    return *number & 0xFFFFFF;
}

}  // namespace

std::string ColorText(int color) {
    return std::to_string(color & 0xFF) + ", " + std::to_string((color >> 8) & 0xFF) + ", " +
           std::to_string((color >> 16) & 0xFF);
}

void TPropertyGrid::Rebuild() {
    m_categories.clear();
    for (int i = 0; i < static_cast<int>(Fields.size()); ++i) {
        int category = FindCategory(Fields[static_cast<std::size_t>(i)].Category);
        if (category < 0) {
            m_categories.push_back({Fields[static_cast<std::size_t>(i)].Category, {}});
            category = static_cast<int>(m_categories.size()) - 1;
        }
        m_categories[static_cast<std::size_t>(category)].Fields.push_back(i);
    }
    ++m_rebuilds;
    if (OnRebuild) OnRebuild();
}

int TPropertyGrid::FindCategory(std::string_view name) const {
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i].Name == name) return static_cast<int>(i);
    }
    return -1;
}

std::string TPropertyGrid::DisplayText(const TField& row) {
    switch (row.Kind) {
    case PropertyKind::Integer:
    case PropertyKind::Text:
    case PropertyKind::Float:
        return ValueText(row.Value);
    case PropertyKind::List: {
        const auto index = AsInteger(row.Value);
        if (!index || *index < 0 || *index >= static_cast<int>(row.Items.size())) return {};
        return row.Items[static_cast<std::size_t>(*index)];
    }
    case PropertyKind::Color:
        return ColorText(AsColor(row.Value).value_or(0));
    }
    return {};
}

std::string TPropertyGrid::DisplayText(int row) const {
    if (row < 0 || row >= static_cast<int>(Fields.size())) return {};
    return DisplayText(Fields[static_cast<std::size_t>(row)]);
}

std::optional<int> TPropertyGrid::ParseColorText(std::string_view text) {
    int color = 0;
    for (int part = 0; part < 3; ++part) {
        const auto comma = text.find(',');
        if ((part < 2) == (comma == std::string_view::npos)) return std::nullopt;
        const auto value = ParseInteger(text.substr(0, comma));
        if (!value) return std::nullopt;
        color |= (*value & 0xFF) << (8 * part);
        text = part < 2 ? text.substr(comma + 1) : std::string_view();
    }
    return color;
}

void TPropertyGrid::Warn(const std::string& text) {
    MessageBox("Error", text, PromptButtons::Ok, PromptIcon::Warning);
}

bool TPropertyGrid::SetFieldText(int row, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(Fields.size())) return false;
    const TField& field = Fields[static_cast<std::size_t>(row)];
    const auto storeNumber = [&](auto number) {
        if (!number) {
            Warn(text + " is not a valid number");
            return false;
        }
        if (*number < field.Min || *number > field.Max) {
            Warn("Value must be between " + std::to_string(field.Min) + " and " + std::to_string(field.Max));
            return false;
        }
        return StoreChange(row, *number);
    };
    switch (field.Kind) {
    case PropertyKind::Integer:
        return storeNumber(ParseInteger(text));
    case PropertyKind::Float:
        return storeNumber(ParseNumber<double>(text));
    case PropertyKind::Text:
        return StoreChange(row, text);
    case PropertyKind::List:
        for (const std::string& item : field.Items) {
            if (item == text) return StoreChange(row, text);
        }
        return false;
    case PropertyKind::Color: {
        const auto color = ParseColorText(text);
        if (!color) {
            Warn(text + " is not a valid number");
            return false;
        }
        return StoreChange(row, *color);
    }
    }
    return false;
}

bool TPropertyGrid::StoreChange(int row, const PropertyValue& value) {
    const TField copy = Fields[static_cast<std::size_t>(row)];
    PropertyValue shown = value;
    bool reject = false;
    const std::uint64_t rebuilds = m_rebuilds;
    // A copy: the handler may fill the rows anew and replace itself.
    const FieldChange handler = OnFieldChange;
    if (handler) handler(copy, value, shown, reject);
    if (reject) {
        if (OnRowChanged && m_rebuilds == rebuilds) OnRowChanged(row);
        return false;
    }
    if (m_rebuilds != rebuilds) return true;

    std::optional<PropertyValue> stored;
    switch (copy.Kind) {
    case PropertyKind::Integer:
        if (const auto number = AsInteger(shown)) stored = *number;
        break;
    case PropertyKind::Text:
        stored = ValueText(shown);
        break;
    case PropertyKind::List:
        for (std::size_t i = 0; i < copy.Items.size(); ++i) {
            if (!stored && copy.Items[i] == std::get<std::string>(value)) stored = static_cast<int>(i);
        }
        break;
    case PropertyKind::Color:
        if (const auto color = AsColor(shown)) stored = *color;
        break;
    case PropertyKind::Float:
        if (const auto number = AsFloat(shown)) stored = *number;
        break;
    }
    if (!stored) return false;
    Fields[static_cast<std::size_t>(row)].Value = std::move(*stored);
    if (OnRowChanged) OnRowChanged(row);
    return true;
}

}  // namespace orv

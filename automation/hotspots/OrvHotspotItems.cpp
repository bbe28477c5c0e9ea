/*
 * Keeps the hotspots of a set in order, copies and streams them, and runs them against a screen.
 * The list changes under the owning set's lock, and matching holds that lock only while it
 * collects the compiled definitions. Delete, and Clear through it, tell the set what was removed
 * so that a later save can drop the stored entries; RemoveAll, which loads use, tells it nothing.
 */
#include "automation/hotspots/OrvHotspotItems.h"

#include <mutex>

#include "automation/hotspots/CompiledHotspot.h"
#include "automation/hotspots/OrvHotspot.h"
#include "automation/hotspots/OrvHotspots.h"

namespace orv {

namespace {

constexpr std::int32_t kListVersion = 2;
constexpr std::int32_t kFieldDataVTSince = 2;

}  // namespace

TOrvHotspotItems::~TOrvHotspotItems() = default;

// The reference stays valid while other hotspots come and go, because the vector moves only the
// pointers; it ends when this hotspot is removed.
TOrvHotspot& TOrvHotspotItems::Add() {
    auto hotspot = std::make_unique<TOrvHotspot>(&m_set);
    std::scoped_lock lock(m_set.DefinitionLock());
    m_items.push_back(std::move(hotspot));
    return *m_items.back();
}

void TOrvHotspotItems::Delete(std::size_t index) {
    // Keeps the removed hotspot alive past the erase, so that RememberDeletion can still read its
    // name and Id.
    std::unique_ptr<TOrvHotspot> gone;
    {
        std::scoped_lock lock(m_set.DefinitionLock());
        if (index >= m_items.size()) throw std::out_of_range("hotspot index out of range");
        gone = std::move(m_items[index]);
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    }
    m_set.RememberDeletion(*gone);
}

void TOrvHotspotItems::Clear() {
    while (!m_items.empty()) Delete(m_items.size() - 1);
}

void TOrvHotspotItems::RemoveAll() {
    // Declared before the lock, so the hotspots are destroyed after this scope's lock is released.
    std::vector<std::unique_ptr<TOrvHotspot>> gone;
    std::scoped_lock lock(m_set.DefinitionLock());
    gone.swap(m_items);
}

// Compares addresses and never looks into the argument, so a pointer to a deleted hotspot can be
// asked about; null gives false.
bool TOrvHotspotItems::Contains(const TOrvHotspot* hotspot) const {
    std::scoped_lock lock(m_set.DefinitionLock());
    for (const auto& item : m_items) {
        if (item.get() == hotspot) return true;
    }
    return false;
}

void TOrvHotspotItems::Assign(const TOrvHotspotItems& source) {
    // Clear would empty the source before it is copied.
    if (&source == this) return;
    Clear();
    for (const auto& item : source.m_items) Add().Assign(*item);
}

void TOrvHotspotItems::SaveToStream(FilerWriter& writer) const {
    writer.WriteInteger(kListVersion);
    writer.WriteInteger(static_cast<std::int32_t>(m_items.size()));
    writer.WriteListBegin();
    for (const auto& item : m_items) {
        const TOrvHotspot& hotspot = *item;
        // The values carry no names, so LoadFromStream must read them in exactly this order.
        writer.WriteBoolean(hotspot.Active());
        writer.WriteInteger(hotspot.StartRow());
        writer.WriteInteger(hotspot.StartCol());
        writer.WriteInteger(hotspot.EndRow());
        writer.WriteInteger(hotspot.EndCol());
        writer.WriteInteger(static_cast<std::int32_t>(hotspot.ViewAs()));
        writer.WriteString(hotspot.ActionFieldData());
        writer.WriteString(hotspot.Pattern());
        writer.WriteString(hotspot.Description());
        writer.WriteInteger(static_cast<std::int32_t>(hotspot.Background()));
        writer.WriteInteger(static_cast<std::int32_t>(hotspot.Color()));
        writer.WriteString(hotspot.IdText());
        writer.WriteString(hotspot.ActionFieldDataVT());
    }
    writer.WriteListEnd();
}

void TOrvHotspotItems::LoadFromStream(FilerReader& reader) {
    RemoveAll();
    const std::int32_t version = reader.ReadInteger();
    const std::int32_t count = reader.ReadInteger();
    reader.ReadListBegin();
    // The count only bounds the loop: a stream shorter than it claims fails on its first
    // missing value, so a huge count costs nothing.
    for (std::int32_t i = 0; i < count; ++i) {
        TOrvHotspot& hotspot = Add();
        hotspot.SetActive(reader.ReadBoolean());
        hotspot.SetStartRow(reader.ReadInteger());
        hotspot.SetStartCol(reader.ReadInteger());
        hotspot.SetEndRow(reader.ReadInteger());
        hotspot.SetEndCol(reader.ReadInteger());
        // SetViewAs also resets both colours, so it has to run before SetBackground and SetColor.
        // The mask keeps the low byte: 0x102 is read as 2.
        hotspot.SetViewAs(static_cast<TOrvHotspotViewAs>(reader.ReadInteger() & 0xFF));
        hotspot.SetActionFieldData(reader.ReadString());
        hotspot.SetPattern(reader.ReadString());
        hotspot.SetDescription(reader.ReadString());
        hotspot.SetBackground(static_cast<ColorValue>(reader.ReadInteger()));
        hotspot.SetColor(static_cast<ColorValue>(reader.ReadInteger()));
        hotspot.SetId(reader.ReadString());
        // A version 1 record ends at the Id; reading one more value would take the next record's
        // Active flag.
        if (version >= kFieldDataVTSince) hotspot.SetActionFieldDataVT(reader.ReadString());
    }
    reader.ReadListEnd();
}

void TOrvHotspotItems::MatchAll(const std::vector<std::string>& lines, THostFields& fields) {
    if (lines.empty()) return;
    std::vector<std::shared_ptr<const CompiledHotspot>> snapshot;
    {
        std::scoped_lock lock(m_set.DefinitionLock());
        snapshot.reserve(m_items.size());
        // The shared pointers keep these compiled forms alive, so matching runs without the lock
        // and an edit made meanwhile counts from the next screen on.
        for (const auto& item : m_items) snapshot.push_back(item->Compiled());
    }
    for (const auto& hotspot : snapshot) hotspot->Match(lines, fields);
}

}  // namespace orv

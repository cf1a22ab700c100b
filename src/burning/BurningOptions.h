#pragma once

#include <QString>

#include <functional>

namespace wc {

// The switches of a burn, bit 0 to bit 7 of TBurningSwitches in this order.
enum TBurningSwitch {
    osJolietFileSystem,
    osBootable,
    osFinalize,
    osTestBurn,
    osPerformOPC,
    osVerifyAfterBurn,
    osUnderrunProtection,
    osEjectAfterBurn,
};

// A set of TBurningSwitch values, one bit each.
class TBurningSwitches {
public:
    constexpr TBurningSwitches() = default;
    constexpr TBurningSwitches(std::initializer_list<TBurningSwitch> switches)
    {
        for (TBurningSwitch s : switches)
            m_bits |= Bit(s);
    }

    constexpr bool Has(TBurningSwitch s) const { return (m_bits & Bit(s)) != 0; }
    constexpr TBurningSwitches With(TBurningSwitch s, bool on) const
    {
        TBurningSwitches result = *this;
        result.m_bits = on ? (m_bits | Bit(s)) : (m_bits & ~Bit(s));
        return result;
    }
    constexpr unsigned Bits() const { return m_bits; }
    constexpr bool operator==(const TBurningSwitches &other) const { return m_bits == other.m_bits; }

private:
    static constexpr unsigned Bit(TBurningSwitch s) { return 1u << unsigned(s); }
    unsigned m_bits = 0;
};

// The options of the next burn, owned by TBurningSDK. Every change calls
// OnChange (the component hands the options on at once); setting a value
// it already holds changes nothing. Thread of the owner.
class TBurningOptions {
public:
    static constexpr int MaxVolumeLabel = 127;
    static constexpr int MaxBootImage = 259;

    static TBurningSwitches DefaultSwitches() { return {osJolietFileSystem, osUnderrunProtection, osEjectAfterBurn}; }

    const QString &VolumeLabel() const { return m_volumeLabel; }
    int SessionToImport() const { return m_sessionToImport; }
    TBurningSwitches Switches() const { return m_switches; }
    bool Has(TBurningSwitch s) const { return m_switches.Has(s); }
    const QString &BootImage() const { return m_bootImage; }
    int CacheSize() const { return m_cacheSize; }
    int Copies() const { return m_copies; }

    // Texts longer than their field are cut (label 127, boot image 259
    // characters).
    void SetVolumeLabel(const QString &value);
    void SetSessionToImport(int value);
    void SetSwitches(TBurningSwitches value);
    void SetSwitch(TBurningSwitch s, bool on) { SetSwitches(m_switches.With(s, on)); }
    void SetBootImage(const QString &value);
    void SetCacheSize(int value);
    void SetCopies(int value);

    std::function<void()> OnChange;

private:
    template<typename T> void Change(T &field, const T &value);

    QString m_volumeLabel;
    int m_sessionToImport = 0;
    TBurningSwitches m_switches = DefaultSwitches();
    QString m_bootImage;
    int m_cacheSize = 0;
    int m_copies = 1;
};

} // namespace wc

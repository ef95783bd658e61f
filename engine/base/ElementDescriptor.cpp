/*
 * Fills and empties the recipe for one element. Each addProperty overload files its value in the
 * map for its C++ type, and signal callbacks go into shared entries where GraphHelper later stores
 * the handler ids. Setting the plugin name starts a new recipe, so it has to come before the
 * properties, signals and display name that belong to it.
 */
#include "ElementDescriptor.h"

ElementDescriptor::ElementDescriptor(const QString& pluginName) : m_pluginName(pluginName) {}

ElementDescriptor::ElementDescriptor(const QString& pluginName, const QString& displayName)
    : m_pluginName(pluginName), m_displayName(displayName)
{
}

void ElementDescriptor::setPluginName(const QString& pluginName)
{
    clear();
    m_pluginName = pluginName;
}

void ElementDescriptor::addProperty(const QString& name, const char* value)
{
    // A null text is kept as an empty one, so the property is still set later instead of being
    // skipped.
    m_strings.insert(name, value ? QString::fromUtf8(value) : QString());
}

void ElementDescriptor::addProperty(const QString& name, int value) { m_ints.insert(name, value); }
void ElementDescriptor::addProperty(const QString& name, unsigned int value) { m_uints.insert(name, value); }
void ElementDescriptor::addProperty(const QString& name, long long value) { m_int64s.insert(name, value); }
void ElementDescriptor::addProperty(const QString& name, unsigned long long value) { m_uint64s.insert(name, value); }
void ElementDescriptor::addProperty(const QString& name, bool value) { m_bools.insert(name, value); }
void ElementDescriptor::addProperty(const QString& name, void* value) { m_pointers.insert(name, value); }
void ElementDescriptor::addProperty(const QString& name, double value) { m_doubles.insert(name, value); }

void ElementDescriptor::conncetSignal(const QString& name, void (*callback)(), void* userData)
{
    auto entry = std::make_shared<SignalCallback>();
    entry->callback = callback;
    entry->userData = userData;
    m_signals.insert(name, entry);
}

unsigned long ElementDescriptor::getSignalId(const QString& name) const
{
    auto it = m_signals.constFind(name);
    // 0 stands both for an unknown name and for a signal that has not been connected.
    return it == m_signals.constEnd() ? 0 : (*it)->handlerId;
}

void ElementDescriptor::clear()
{
    m_pluginName.clear();
    m_displayName.clear();
    // Only the pointer is forgotten; no reference is dropped here.
    m_element = nullptr;
    m_strings.clear();
    m_ints.clear();
    m_uints.clear();
    m_int64s.clear();
    m_uint64s.clear();
    m_bools.clear();
    m_pointers.clear();
    m_doubles.clear();
    m_signals.clear();
}

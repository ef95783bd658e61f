// Description of one element of a branch: factory name, instance name, typed properties and
// signal callbacks. GraphHelper turns lists of descriptions into elements, bins and pipelines
// and writes each made element back into its description.
#pragma once

#include <QMap>
#include <QString>
#include <gst/gst.h>
#include <memory>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT ElementDescriptor {
public:
    struct SignalCallback {
        GCallback callback = nullptr;
        void* userData = nullptr;
        unsigned long handlerId = 0;
    };
    // Signal entries are shared between a description and its copies, so a handler id stored
    // through one is seen through the others; each entry is freed once, with its last holder.
    using SignalMap = QMap<QString, std::shared_ptr<SignalCallback>>;

    ElementDescriptor() = default;
    explicit ElementDescriptor(const QString& pluginName);
    ElementDescriptor(const QString& pluginName, const QString& displayName);

    void setPluginName(const QString& pluginName);
    QString getPluginName() const { return m_pluginName; }
    void setDisplayName(const QString& displayName) { m_displayName = displayName; }
    QString getDisplayName() const { return m_displayName; }
    void setElement(GstElement* element) { m_element = element; }
    GstElement* getElement() const { return m_element; }
    GstElement** getElementAddress() { return &m_element; }

    void addProperty(const QString& name, const char* value);
    void addProperty(const QString& name, int value);
    void addProperty(const QString& name, unsigned int value);
    void addProperty(const QString& name, long long value);
    void addProperty(const QString& name, unsigned long long value);
    void addProperty(const QString& name, bool value);
    void addProperty(const QString& name, void* value);
    void addProperty(const QString& name, double value);

    // (sic) the engine's historical spelling.
    void conncetSignal(const QString& name, void (*callback)(), void* userData);
    unsigned long getSignalId(const QString& name) const;

    QMap<QString, QString> getStringPropertyList() const { return m_strings; }
    QMap<QString, int> getIntPropertyList() const { return m_ints; }
    QMap<QString, unsigned int> getUintPropertyList() const { return m_uints; }
    QMap<QString, qint64> getQint64PropertyList() const { return m_int64s; }
    QMap<QString, quint64> getQuint64PropertyList() const { return m_uint64s; }
    QMap<QString, bool> getBoolPropertyList() const { return m_bools; }
    QMap<QString, void*> getPointerPropertyList() const { return m_pointers; }
    QMap<QString, double> getDoublePropertyList() const { return m_doubles; }
    SignalMap getSignalList() const { return m_signals; }

    void clear();

private:
    QString m_pluginName;
    QString m_displayName;
    GstElement* m_element = nullptr;
    QMap<QString, QString> m_strings;
    QMap<QString, int> m_ints;
    QMap<QString, unsigned int> m_uints;
    QMap<QString, qint64> m_int64s;
    QMap<QString, quint64> m_uint64s;
    QMap<QString, bool> m_bools;
    QMap<QString, void*> m_pointers;
    QMap<QString, double> m_doubles;
    SignalMap m_signals;
};

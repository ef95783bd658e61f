/* Plain properties of the stand-in elements: see lumiproperty.h. */
#include "lumiproperty.h"

#include <gst/gst.h>

/* Serves object properties from tables that pair a property id with a struct field's offset, so an
   element needs no accessors of its own. lumi_property_class_use_table ties a table to a type and
   installs set_locked and get_locked, which look it up, take the object lock and copy through
   copy_member. The store and load functions work on a base struct of the caller's choice, take no
   lock and report an unknown id as FALSE. The two child functions at the end forward a property to
   another object instead. */
static gpointer field_of(gconstpointer base, const LumiPropertyField* fields, gsize n_fields, guint id)
{
    for (gsize i = 0; i < n_fields; ++i) {
        if (fields[i].id == id)
            return G_STRUCT_MEMBER_P(base, fields[i].offset);
    }
    return NULL;
}

/* Copies value into the field (store) or the field into value, by the value's type. */
static void copy_field(GObject* object, gpointer field, GValue* value, gboolean store, GParamSpec* pspec)
{
    /* The fundamental type picks the case, so enum and flags properties, which have their own, end
       in the default branch. The field must have exactly the C type of its case, since the pointer
       is cast unchecked. */
    switch (G_TYPE_FUNDAMENTAL(G_VALUE_TYPE(value))) {
    case G_TYPE_BOOLEAN:
        if (store)
            *(gboolean*)field = g_value_get_boolean(value);
        else
            g_value_set_boolean(value, *(gboolean*)field);
        break;
    case G_TYPE_INT:
        if (store)
            *(gint*)field = g_value_get_int(value);
        else
            g_value_set_int(value, *(gint*)field);
        break;
    case G_TYPE_UINT:
        if (store)
            *(guint*)field = g_value_get_uint(value);
        else
            g_value_set_uint(value, *(guint*)field);
        break;
    case G_TYPE_FLOAT:
        if (store)
            *(gfloat*)field = g_value_get_float(value);
        else
            g_value_set_float(value, *(gfloat*)field);
        break;
    case G_TYPE_STRING:
        /* The struct owns its string: the old one is freed, so the field may hold NULL or a
           g_malloc'd string but never a literal. Reading hands out a copy. */
        if (store) {
            g_free(*(gchar**)field);
            *(gchar**)field = g_value_dup_string(value);
        } else {
            g_value_set_string(value, *(gchar**)field);
        }
        break;
    default:
        g_critical("%s: property \"%s\" has a type the field table does not hold", G_OBJECT_TYPE_NAME(object),
                   pspec->name);
        break;
    }
}

/* Copies between value and the field of property id at base; FALSE for a property the table
 * does not hold. */
static gboolean copy_member(GObject* object, gconstpointer base, const LumiPropertyField* fields, gsize n_fields,
                            guint id, GValue* value, gboolean store, GParamSpec* pspec)
{
    gpointer field = field_of(base, fields, n_fields, id);
    if (!field)
        return FALSE;
    copy_field(object, field, value, store, pspec);
    /* TRUE means the id was found, even if copy_field then rejected the type. */
    return TRUE;
}

/* The caller holds whatever lock guards base. The object is used only to name its type in
   copy_field's message. */
gboolean lumi_property_store_member(GObject* object, gpointer base, const LumiPropertyField* fields, gsize n_fields,
                                    guint id, const GValue* value, GParamSpec* pspec)
{
    return copy_member(object, base, fields, n_fields, id, (GValue*)value, TRUE, pspec); /* only read when storing */
}

gboolean lumi_property_load_member(GObject* object, gconstpointer base, const LumiPropertyField* fields,
                                   gsize n_fields, guint id, GValue* value, GParamSpec* pspec)
{
    return copy_member(object, base, fields, n_fields, id, value, FALSE, pspec);
}

/* Here the object itself is the base. Takes no lock; set_locked calls it with the object lock
   held. */
void lumi_property_set_field(GObject* object, const LumiPropertyField* fields, gsize n_fields, guint id,
                             const GValue* value, GParamSpec* pspec)
{
    if (!lumi_property_store_member(object, object, fields, n_fields, id, value, pspec))
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void lumi_property_get_field(GObject* object, const LumiPropertyField* fields, gsize n_fields, guint id,
                             GValue* value, GParamSpec* pspec)
{
    if (!lumi_property_load_member(object, object, fields, n_fields, id, value, pspec))
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

/* The table of the class that installed the property, so that a subclass finds it too. */
static const LumiPropertyTable* table_of(GParamSpec* pspec)
{
    /* Type qdata is not inherited, so a lookup by a subclass's own type would find nothing. */
    return g_type_get_qdata(pspec->owner_type, g_quark_from_static_string("lumi-property-table"));
}

/* GST_OBJECT_LOCK limits these accessors to classes derived from GstObject. */
static void set_locked(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    const LumiPropertyTable* table = table_of(pspec);
    GST_OBJECT_LOCK(object);
    lumi_property_set_field(object, table->fields, table->n_fields, id, value, pspec);
    GST_OBJECT_UNLOCK(object);
}

/* The lock also covers the copying of a string, which a setter on another thread could otherwise
   free midway. */
static void get_locked(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    const LumiPropertyTable* table = table_of(pspec);
    GST_OBJECT_LOCK(object);
    lumi_property_get_field(object, table->fields, table->n_fields, id, value, pspec);
    GST_OBJECT_UNLOCK(object);
}

/* Call it in class_init before installing properties. Only the pointer is kept, so the table must
   last as long as the type, as a static one does. */
void lumi_property_class_use_table(GObjectClass* klass, const LumiPropertyTable* table)
{
    g_type_set_qdata(G_OBJECT_CLASS_TYPE(klass), g_quark_from_static_string("lumi-property-table"),
                     (gpointer)table);
    klass->set_property = set_locked;
    klass->get_property = get_locked;
}

/* Without a child the value is dropped, not kept for later. The child needs a property of the same
   name. */
void lumi_property_set_on_child(gpointer child, GParamSpec* pspec, const GValue* value)
{
    if (child)
        g_object_set_property(G_OBJECT(child), pspec->name, value);
}

/* Without a child the reader gets the property's declared default, so value is filled either way. */
void lumi_property_get_from_child(gpointer child, GParamSpec* pspec, GValue* value)
{
    if (child)
        g_object_get_property(G_OBJECT(child), pspec->name, value);
    else
        g_param_value_set_default(pspec, value);
}

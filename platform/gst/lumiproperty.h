/* Plain properties of the stand-in elements: a table of property ids and the instance fields
 * that hold them, written and read by one pair of functions instead of a switch per element.
 * Properties with side effects, or held by a child element, keep their own code. */
#pragma once

#include <glib-object.h>

G_BEGIN_DECLS

typedef struct {
    guint id;
    glong offset; /* of the field in the instance */
} LumiPropertyField;

#define LUMI_PROPERTY_FIELD(id, Type, member) { (id), G_STRUCT_OFFSET(Type, member) }

typedef struct {
    const LumiPropertyField* fields;
    gsize n_fields;
} LumiPropertyTable;

#define LUMI_PROPERTY_TABLE(fields) { (fields), G_N_ELEMENTS(fields) }

/* Stores value in the field of property id, by the value's type: gboolean, gint, guint, gfloat,
 * or a gchar* string (copied; the old one is freed).
 * A property the table does not hold is warned about as GObject does. The caller holds the
 * lock that guards the fields, if they have one. */
void lumi_property_set_field(GObject* object, const LumiPropertyField* fields, gsize n_fields, guint id,
                             const GValue* value, GParamSpec* pspec);

/* Copies the field of property id into value; the same types and rules as above. */
void lumi_property_get_field(GObject* object, const LumiPropertyField* fields, gsize n_fields, guint id,
                             GValue* value, GParamSpec* pspec);

/* The same for fields of a structure the element keeps apart from its instance (a private
 * part): the offsets are taken from base. FALSE, with nothing written and no warning, for a
 * property the table does not hold, so that the caller's own code can take it. */
gboolean lumi_property_store_member(GObject* object, gpointer base, const LumiPropertyField* fields, gsize n_fields,
                                    guint id, const GValue* value, GParamSpec* pspec);
gboolean lumi_property_load_member(GObject* object, gconstpointer base, const LumiPropertyField* fields,
                                   gsize n_fields, guint id, GValue* value, GParamSpec* pspec);

/* Gives a GstObject class set_property and get_property functions that write and read the
 * table's fields under the object lock, for a class whose properties are all plain fields.
 * Call it before installing the properties; the table must outlive the class (a static one). */
void lumi_property_class_use_table(GObjectClass* klass, const LumiPropertyTable* table);

/* Properties an element passes on to a child by name: writes our property to the child's
 * property of the same name, nothing without a child. */
void lumi_property_set_on_child(gpointer child, GParamSpec* pspec, const GValue* value);

/* Reads the child's property of our property's name; our property's default without a child. */
void lumi_property_get_from_child(gpointer child, GParamSpec* pspec, GValue* value);

G_END_DECLS

/*
 * Passes the typed reads and writes of the views on to the parameter list's property functions,
 * with the view's node and the id. Only GUIDs are converted here, since a node holds them as text.
 */
#include "design/model/record_view.h"

#include "design/params/param_list_store.h"

namespace velta::design {

double TRecordLeser::GetDouble(int32_t id) const { return detail::ReadDouble(FNode, id); }
int32_t TRecordLeser::GetInteger(int32_t id) const { return detail::ReadInteger(FNode, id); }
bool TRecordLeser::GetBoolean(int32_t id) const { return detail::ReadBoolean(FNode, id); }
std::u16string TRecordLeser::GetString(int32_t id) const { return detail::ReadText(FNode, id); }
// Missing, empty and malformed text all end in the same result, so a caller cannot tell a damaged
// GUID from none.
Guid TRecordLeser::GetGuid(int32_t id) const { return ParseGuid(GetString(id)).value_or(Guid{}); }

namespace record_detail {
void WriteDouble(store::TUniversalObject* node, int32_t id, double v) { detail::WriteDouble(node, id, v); }
void WriteInteger(store::TUniversalObject* node, int32_t id, int32_t v) { detail::WriteInteger(node, id, v); }
void WriteBoolean(store::TUniversalObject* node, int32_t id, bool v) { detail::WriteBoolean(node, id, v); }
void WriteString(store::TUniversalObject* node, int32_t id, const std::u16string& v) { detail::WriteText(node, id, v); }
// Written as text, the form GetGuid parses.
void WriteGuid(store::TUniversalObject* node, int32_t id, const Guid& v) { WriteString(node, id, GuidToText(v)); }
}  // namespace record_detail

}  // namespace velta::design

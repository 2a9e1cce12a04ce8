#include "design/model/record_view.h"

#include "design/params/param_list_store.h"

namespace velta::design {

double TRecordView::GetDouble(int32_t id) const { return detail::ReadDouble(FNode, id); }
void TRecordView::SetDouble(int32_t id, double v) { detail::WriteDouble(FNode, id, v); }
int32_t TRecordView::GetInteger(int32_t id) const { return detail::ReadInteger(FNode, id); }
void TRecordView::SetInteger(int32_t id, int32_t v) { detail::WriteInteger(FNode, id, v); }
bool TRecordView::GetBoolean(int32_t id) const { return detail::ReadBoolean(FNode, id); }
void TRecordView::SetBoolean(int32_t id, bool v) { detail::WriteBoolean(FNode, id, v); }
std::u16string TRecordView::GetString(int32_t id) const { return detail::ReadText(FNode, id); }
void TRecordView::SetString(int32_t id, const std::u16string& v) { detail::WriteText(FNode, id, v); }
Guid TRecordView::GetGuid(int32_t id) const { return ParseGuid(GetString(id)).value_or(Guid{}); }
void TRecordView::SetGuid(int32_t id, const Guid& v) { SetString(id, GuidToText(v)); }

}  // namespace velta::design

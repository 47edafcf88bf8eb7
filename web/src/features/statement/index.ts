export { StatementView } from './components/StatementView';
export { AddAssetForm, AddLiabilityForm } from './components/AddItemForm';
export { useStoredFigures, type StoredFigures } from './components/useStoredFigures';
export {
  assetAllocation,
  formatStatementAmount,
  itemsInView,
  oneDecimal,
  statementTotals,
  type AllocationRow,
  type StatementTotals,
} from './model/statement';

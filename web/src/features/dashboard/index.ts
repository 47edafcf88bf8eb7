export { DashboardView, type DashboardViewProps } from './components/DashboardView';
export { prefetchDashboard } from './api/loadDashboard';

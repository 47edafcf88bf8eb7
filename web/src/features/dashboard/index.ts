export { DashboardView, type DashboardViewProps } from './components/DashboardView';

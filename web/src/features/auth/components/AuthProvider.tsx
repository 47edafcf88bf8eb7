import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { api } from '@/lib/api/api';
import type { ApiUser } from '@/lib/api/client';
import { checkAccount, registerAccount } from '../api/account';

export interface AuthValue {
  user: ApiUser | null;
  loading: boolean;
  login(email: string, password: string): Promise<ApiUser>;
  register(email: string, password: string, firstName: string, lastName: string): Promise<void>;
  logout(): Promise<void>;
  refreshUser(): Promise<ApiUser | null>;
}

const AuthContext = createContext<AuthValue | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const [user, setUser] = useState<ApiUser | null>(null);
  const [loading, setLoading] = useState(true);

  const refreshUser = useCallback(async () => {
    const found = await checkAccount(api);
    setUser(found);
    return found;
  }, []);

  useEffect(() => {
    let live = true;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- refreshUser sets the user when the account check answers, not at once
    refreshUser().finally(() => {
      if (live) setLoading(false);
    });
    return () => {
      live = false;
    };
  }, [refreshUser]);

  const login = useCallback(async (email: string, password: string) => {
    const signedIn = await api.login(email, password);
    setUser(signedIn);
    return signedIn;
  }, []);

  const register = useCallback(
    async (email: string, password: string, firstName: string, lastName: string) => {
      await registerAccount({ email, password, firstName, lastName }, api);
      await refreshUser();
    },
    [refreshUser],
  );

  const logout = useCallback(async () => {
    await api.logout();
    setUser(null);
  }, []);

  const value = useMemo<AuthValue>(
    () => ({ user, loading, login, register, logout, refreshUser }),
    [user, loading, login, register, logout, refreshUser],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within AuthProvider');
  return value;
}

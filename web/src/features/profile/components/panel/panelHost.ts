import { createContext, useContext } from 'react';

/**
 * Where a catalogue panel stands. In the editor it is the person's own
 * profile. Detached (the viewer of a section someone shared) it shows the
 * values it is given and nothing else: it reads nothing of this computer's
 * stored profile and publishes nothing into its statement.
 */
export interface PanelHost {
  detached: boolean;
}

export const PanelHostContext = createContext<PanelHost>({ detached: false });

export function usePanelHost(): PanelHost {
  return useContext(PanelHostContext);
}

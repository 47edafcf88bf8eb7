import { Mail } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { Link, useNavigate } from 'react-router';
import { Button } from '@/components/ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';
import { Input, Label } from '@/components/ui/input';
import { TextSeparator } from '@/components/ui/separator';
import { getErrorMessage } from '@/lib/api/errors';
import { AuthLayout, ErrorLine } from './AuthLayout';
import { useAuth } from './AuthProvider';
import { providerSignInUrl, type Provider } from '../model/providerSignIn';

const FIELDS = [
  { id: 'firstName', label: 'First Name', type: 'text', autoComplete: 'given-name' },
  { id: 'lastName', label: 'Last Name', type: 'text', autoComplete: 'family-name' },
  { id: 'email', label: 'Email', type: 'email', autoComplete: 'email' },
  { id: 'password', label: 'Password', type: 'password', autoComplete: 'new-password' },
  { id: 'confirmPassword', label: 'Confirm Password', type: 'password', autoComplete: 'new-password' },
] as const;

type FieldId = (typeof FIELDS)[number]['id'];

export function RegisterPage() {
  const { register } = useAuth();
  const navigate = useNavigate();
  const [showForm, setShowForm] = useState(false);
  const [values, setValues] = useState<Record<FieldId, string>>({
    firstName: '',
    lastName: '',
    email: '',
    password: '',
    confirmPassword: '',
  });
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // Sign-up with a provider takes the page itself to the service, also in the app window.
  const onProvider = (provider: Provider) => window.location.assign(providerSignInUrl(provider, false));

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    if (values.password !== values.confirmPassword) {
      setError('Passwords do not match');
      return;
    }
    setSubmitting(true);
    try {
      await register(values.email, values.password, values.firstName, values.lastName);
      navigate('/home');
    } catch (err) {
      const message = getErrorMessage(err);
      setError(message === 'An unexpected error occurred' ? 'Registration failed' : message);
    } finally {
      setSubmitting(false);
    }
  };

  return (
    <AuthLayout>
      <Card>
        <CardHeader className="text-center">
          <CardTitle as="h1">Create your account</CardTitle>
          <CardDescription>Sign up with Apple, Google, or email</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <Button variant="outline" onClick={() => onProvider('apple')}>
            Sign up with Apple
          </Button>
          <Button variant="outline" onClick={() => onProvider('google')}>
            Sign up with Google
          </Button>
          <TextSeparator>Or continue with email</TextSeparator>
          <Button variant="secondary" onClick={() => setShowForm((shown) => !shown)}>
            <Mail className="h-4 w-4" />
            Sign up with Email
          </Button>
          {showForm && (
            <form className="mt-2 flex flex-col gap-4" onSubmit={onSubmit}>
              {FIELDS.map((field) => (
                <div key={field.id} className="flex flex-col gap-2">
                  <Label htmlFor={`register-${field.id}`}>{field.label}</Label>
                  <Input
                    id={`register-${field.id}`}
                    type={field.type}
                    autoComplete={field.autoComplete}
                    required
                    value={values[field.id]}
                    onChange={(e) => setValues((old) => ({ ...old, [field.id]: e.target.value }))}
                  />
                </div>
              ))}
              <Button type="submit" disabled={submitting}>
                {submitting ? 'Creating...' : 'Create account'}
              </Button>
            </form>
          )}
          <p className="text-center text-sm">
            Already have an account?{' '}
            <Link to="/" className="underline underline-offset-4">
              Log in
            </Link>
          </p>
          <ErrorLine message={error} />
        </CardContent>
      </Card>
    </AuthLayout>
  );
}
